/*
 * Sets the port in a copy, where the address family keeps it.
 */
#include "net/socket_address.h"

#include <netinet/in.h>

#include <cstdint>

SocketAddress SocketAddress::WithPort(int port) const {
    SocketAddress address = *this;
    // The cast keeps only the low 16 bits: 65536 would become 0.
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (Family() == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = networkPort;
    } else if (Family() == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = networkPort;
    }
    return address;
}

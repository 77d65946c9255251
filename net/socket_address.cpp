#include "net/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

std::optional<SocketAddress> ParseNumericAddress(const std::string& host, int port) {
    SocketAddress address;
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (inet_pton(AF_INET, host.c_str(), &ipv4->sin_addr) == 1) {
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = networkPort;
        address.length = sizeof(sockaddr_in);
        return address;
    }
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    const std::string literal = bracketed ? host.substr(1, host.size() - 2) : host;
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET6, literal.c_str(), &ipv6->sin6_addr) == 1) {
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = networkPort;
        address.length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

#pragma once

#include <sys/socket.h>

// One address to try a connection to.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    // The same address with this port, for IPv4 and IPv6 alike.
    SocketAddress WithPort(int port) const;
};

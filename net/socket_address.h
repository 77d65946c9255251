#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>

// One address to try a connection to.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// An IPv4 or IPv6 literal ("[::1]" too) needs no resolver; anything else is a host name.
std::optional<SocketAddress> ParseNumericAddress(const std::string& host, int port);

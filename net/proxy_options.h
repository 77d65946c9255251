#pragma once

#include <string>

#include "net/host_text.h"

// A proxy a connection goes through, as curl spells its URL: socks5:// (the service's name looked
// up here), socks5h:// (looked up by the proxy) or http:// (CONNECT).
struct ProxyOptions {
    enum Kind { kSocks5, kSocks5WithItsLookup, kHttpConnect };
    Kind kind = kSocks5;
    HostText host;
    int iPort = 1080;

    std::string Where() const { return host.sHost + ":" + std::to_string(iPort); }
};

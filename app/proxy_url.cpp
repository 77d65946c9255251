#include "app/proxy_url.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "net/port_number.h"
#include "words/say.h"

namespace {

constexpr std::array<std::pair<std::string_view, ProxyOptions::Kind>, 3> kSchemes = {{
    {"socks5://", ProxyOptions::kSocks5},
    {"socks5h://", ProxyOptions::kSocks5WithItsLookup},
    {"http://", ProxyOptions::kHttpConnect},
}};

// Where the host ends and the port begins: after the bracket of an IPv6 address.
std::size_t PortColon(std::string_view sAuthority) {
    const std::size_t iFrom = sAuthority.starts_with('[') ? sAuthority.find(']') : 0;
    return iFrom == std::string_view::npos ? std::string_view::npos : sAuthority.find(':', iFrom);
}

}  // namespace

std::optional<ProxyOptions> ReadProxyUrl(std::string_view sUrl, std::string& sWhy) {
    ProxyOptions proxy;
    const auto* const scheme = std::ranges::find_if(
        kSchemes, [sUrl](const auto& known) { return sUrl.starts_with(known.first); });
    if (scheme == kSchemes.end()) {
        sWhy = words::Say("it begins with none of socks5://, socks5h:// and http://");
        return std::nullopt;
    }
    proxy.kind = scheme->second;
    std::string_view sAuthority = sUrl.substr(scheme->first.size());
    if (sAuthority.ends_with('/')) sAuthority.remove_suffix(1);
    if (sAuthority.find('@') != std::string_view::npos) {
        sWhy =
            words::Say("credentials are not taken on the command line, where every user sees them");
        return std::nullopt;
    }
    if (sAuthority.find('/') != std::string_view::npos) {
        sWhy = words::Say("a proxy is a host and a port, with no path");
        return std::nullopt;
    }
    const std::size_t iColon = PortColon(sAuthority);
    if (iColon != std::string_view::npos) {
        const std::string_view sPort = sAuthority.substr(iColon + 1);
        const std::optional<std::uint16_t> port =
            ParsePortNumber(std::u16string(sPort.begin(), sPort.end()));
        if (!port || !IsConnectablePort(*port)) {
            sWhy = words::Say("its port is not a whole number from 1 to 65535");
            return std::nullopt;
        }
        proxy.iPort = *port;
        sAuthority = sAuthority.substr(0, iColon);
    }
    proxy.host = ReadHostText(sAuthority, HostTextMode::kWindow);
    if (proxy.host.kind != HostText::kAddress && proxy.host.kind != HostText::kName) {
        sWhy = words::Say("its host is no name or address");
        return std::nullopt;
    }
    return proxy;
}

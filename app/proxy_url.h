#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/proxy_options.h"

// A proxy as curl's --proxy spells it: socks5://HOST[:PORT], socks5h://HOST[:PORT] or
// http://HOST[:PORT], the port 1080 when none is given, an IPv6 address in brackets, a slash at
// the end allowed. Nothing, with why in sWhy, for anything else; a user and password in it are
// refused, as a command line is seen by every user of the machine.
std::optional<ProxyOptions> ReadProxyUrl(std::string_view sUrl, std::string& sWhy);

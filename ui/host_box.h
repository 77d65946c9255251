#pragma once

#include <string>
#include <string_view>

// What the host box names, read so that it goes where the user meant: four decimal numbers from
// 0 to 255 joined by dots exactly as batch mode reads them ("010.0.0.1" is 10.0.0.1, never
// octal), an IPv6 literal with or without brackets, or a host name. A text of digits, dots and
// hex numbers that is not such an address ("6390", "127.1", "0x7f.1") is refused, since the
// system's resolver would read it as an address nobody meant.
struct HostBoxReading {
    enum Kind { kHost, kBlank, kNotAnAddress };
    Kind kind = kBlank;
    std::string sHost;  // what the socket is given, for kHost
};

// sText is the box's text with the spaces at its ends already trimmed.
HostBoxReading ReadHostBox(std::u16string_view sText);

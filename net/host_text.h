#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket_address.h"
#include "words/say.h"

// What a host text means, in one place for both modes and the socket.
//
// Batch mode takes four decimal numbers from 0 to 255 joined by dots, each of one to three
// digits, and nothing else. The window also takes an IPv6 address, with or without brackets, and
// a host name. A dotted quad is always read as decimal ("010.0.0.1" is 10.0.0.1, never octal). A
// text of digits, dots and hex numbers that is not a dotted quad ("6390", "127.1", "0x7f.1") is
// refused, since the system's resolver would read it as an address nobody meant; so is a text
// with a control character, which the resolver would cut short at a NUL. "localhost" and names
// under ".localhost" mean this machine by definition and are answered without a lookup.
enum class HostTextMode { kBatch, kWindow };

struct HostText {
    enum Kind {
        kAddress,  // addresses holds it
        kName,     // to be looked up; addresses holds the loopback ones for a localhost name
        kBlank,
        kRefused,
    };
    Kind kind = kBlank;
    // What the socket is given and the window shows: the address written plainly (an IPv6 one in
    // brackets, so that it stands apart from the port), or the name as it was written.
    std::string sHost;
    // With port 0: SocketAddress::WithPort gives the one to connect to. Empty for a name that
    // needs a lookup.
    std::vector<SocketAddress> addresses;
};

// sText is in UTF-8; the window trims the spaces at its ends before.
HostText ReadHostText(std::string_view sText, HostTextMode mode);

// The name a certificate is checked against and SNI carries, from a host name: without the dot
// that may end it ("localhost." is localhost). None for a text SNI cannot carry: over 253
// bytes, an empty label, or a character that is no letter, digit, hyphen or underscore in ASCII
// (a name in another script goes in its xn-- form).
std::optional<std::string> ServerName(std::string_view sName);
inline constexpr const char* kServerNameRule = words::ToTranslate(
    "a name is ASCII letters, digits, hyphens and underscores between dots, at most 253 in all");

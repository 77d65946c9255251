#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a port text means, in one place for both modes and the socket.

// A TCP port can be connected to from 1 to 65535; 0 is no port.
inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = 65535;

inline bool IsConnectablePort(int iPort) {
    return iPort >= kLowestPort && iPort <= kHighestPort;
}

// One to five decimal digits with a value of at most 65535, 0 included (batch mode takes it and
// finds that nothing can be connected to it). Signs, spaces and anything else are refused rather
// than guessed at.
std::optional<std::uint16_t> ParsePortNumber(std::u16string_view sText);

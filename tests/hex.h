#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

// Bytes written as hex pairs, "C3 A9", so that tables read like a wire dump.
inline std::string Bytes(std::string_view hex) {
    std::istringstream in{std::string(hex)};
    std::string bytes;
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes += static_cast<char>(value);
    return bytes;
}

inline std::u16string Units(std::initializer_list<char16_t> units) {
    return {units};
}

inline std::string Hex(std::string_view bytes) {
    std::string text;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

inline std::string Hex(std::u16string_view units) {
    std::string text;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char16_t u : units) {
        if (!text.empty()) text += ' ';
        for (int shift = 12; shift >= 0; shift -= 4)
            text += kDigits[(u >> shift) & 15];
    }
    return text;
}

// Bytes whose every position is recognisable, so that a lost or reordered byte shows.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
    return bytes;
}

/*
 * Reads a port digit by digit, refusing at the first other character.
 */
#include "net/port_number.h"

std::optional<std::uint16_t> ParsePortNumber(std::u16string_view sText) {
    // Five digits reach at most 99999, so iValue cannot overflow.
    if (sText.empty() || sText.size() > 5) return std::nullopt;
    std::uint32_t iValue = 0;
    for (const char16_t c : sText) {
        if (c < u'0' || c > u'9') return std::nullopt;
        iValue = iValue * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    if (iValue > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(iValue);
}

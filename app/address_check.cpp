/*
 * Walks the text once from dot to dot, rebuilding each part from its numeric value; the number of
 * parts is checked only at the end.
 */
#include "app/address_check.h"

#include <cstddef>

std::optional<std::string> CheckAddress(std::u16string_view sHost) {
    std::string sAddress;
    std::size_t iParts = 0;
    std::size_t iStart = 0;
    for (;;) {
        const auto iDot = sHost.find(u'.', iStart);
        // After the last dot iDot is npos, and the oversized count makes substr take the rest.
        const std::u16string_view sPart = sHost.substr(iStart, iDot - iStart);
        // An empty part refuses "1..2" and a trailing dot; the length limit keeps iValue below
        // 1000.
        if (sPart.empty() || sPart.size() > 3) return std::nullopt;
        int iValue = 0;
        for (const char16_t c : sPart) {
            if (c < u'0' || c > u'9') return std::nullopt;
            iValue = iValue * 10 + (c - u'0');
        }
        if (iValue > 255) return std::nullopt;
        if (++iParts > 1) sAddress += '.';
        sAddress += std::to_string(iValue);
        if (iDot == std::u16string_view::npos) break;
        iStart = iDot + 1;
    }
    if (iParts != 4) return std::nullopt;
    return sAddress;
}

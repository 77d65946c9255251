#include "ui/host_box.h"

#include <algorithm>
#include <cstddef>

#include "app/address_check.h"
#include "codec/utf8.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A part the resolver would read as a number: decimal, octal or hex ("0x7f"); an empty part too,
// so that "1..2" is not taken for a name.
bool IsNumberLike(std::u16string_view sPart) {
    const bool bHex =
        sPart.size() >= 2 && sPart[0] == u'0' && (sPart[1] == u'x' || sPart[1] == u'X');
    return std::ranges::all_of(bHex ? sPart.substr(2) : sPart, bHex ? IsHexDigit : IsDigit);
}

bool IsMadeOfNumbers(std::u16string_view sText) {
    for (std::size_t iStart = 0;;) {
        const std::size_t iDot = sText.find(u'.', iStart);
        if (!IsNumberLike(sText.substr(iStart, iDot - iStart))) return false;
        if (iDot == std::u16string_view::npos) return true;
        iStart = iDot + 1;
    }
}

}  // namespace

HostBoxReading ReadHostBox(std::u16string_view sText) {
    if (sText.empty()) return {HostBoxReading::kBlank, {}};
    if (auto sAddress = CheckAddress(sText)) return {HostBoxReading::kHost, std::move(*sAddress)};
    if (IsMadeOfNumbers(sText)) return {HostBoxReading::kNotAnAddress, {}};
    return {HostBoxReading::kHost, UTF8_Encode(sText)};
}

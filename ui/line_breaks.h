#pragma once

#include <cstddef>
#include <string_view>

// The lines of a received text, as the result box shows them and screen readers are told them:
// CR LF, a lone CR and a lone LF each end a line, and a line end at the very end starts no
// further line. Calls onLine(line, bEnded) for each, bEnded false only for a last line that no
// line end follows.
template <typename OnLine>
void ForEachLine(std::u16string_view sText, OnLine onLine) {
    for (std::size_t i = 0; i < sText.size();) {
        const std::size_t iEnd = std::min(sText.find_first_of(u"\r\n", i), sText.size());
        onLine(sText.substr(i, iEnd - i), iEnd < sText.size());
        const bool bCrLf =
            iEnd + 1 < sText.size() && sText[iEnd] == u'\r' && sText[iEnd + 1] == u'\n';
        i = iEnd + (bCrLf ? 2 : 1);
    }
}

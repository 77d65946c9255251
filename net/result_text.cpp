/*
 * Copies the block in one pass into room reserved beforehand.
 */
#include "net/result_text.h"

#include <algorithm>

std::u16string ResultText(std::u16string_view sBlock) {
    std::u16string sText;
    // For a, CR, b this is 3 + 1 + 2 = 6 characters.
    sText.reserve(sBlock.size() +
                  static_cast<std::size_t>(std::count(sBlock.begin(), sBlock.end(), u'\r')) + 2);
    for (const char16_t c : sBlock) {
        sText += c;
        if (c == u'\r') sText += u'\n';
    }
    sText += u"\r\n";
    return sText;
}

/*
 * Copies a block in one pass, each line end becoming a single LF.
 */
#include "ui/line_breaks.h"

#include <cstddef>

QString LineBreaksForTheBox(std::u16string_view sBlockText) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(sBlockText.size()) + 1);
    const std::size_t iSize = sBlockText.size();
    for (std::size_t i = 0; i < iSize; ++i) {
        const char16_t c = sBlockText[i];
        if (c == u'\r' || c == u'\n') {
            shown += QLatin1Char('\n');
            if (c == u'\r' && i + 1 < iSize && sBlockText[i + 1] == u'\n') ++i;
        } else {
            shown += QChar(c);
        }
    }
    // Added even after a final line end: "a\r\n" becomes "a\n\n", and an empty block a lone LF.
    shown += QLatin1Char('\n');
    return shown;
}

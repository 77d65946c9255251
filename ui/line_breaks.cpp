#include "ui/line_breaks.h"

#include <cstddef>

QString LineBreaksForTheBox(std::u16string_view sBlockText) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(sBlockText.size()));
    const std::size_t iSize = sBlockText.size();
    for (std::size_t i = 0; i < iSize; ++i) {
        const char16_t c = sBlockText[i];
        if (c != u'\r') {
            shown += c == u'\n' ? QLatin1Char('\n') : QChar(c);
            continue;
        }
        // Every CR has an LF of the program's own after it; a further LF came over the wire
        // with the CR, as one CR LF.
        shown += QLatin1Char('\n');
        if (i + 1 < iSize && sBlockText[i + 1] == u'\n') ++i;
        if (i + 1 < iSize && sBlockText[i + 1] == u'\n') ++i;
    }
    return shown;
}

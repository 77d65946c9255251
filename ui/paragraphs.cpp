/*
 * Replaces characters one for one, so the text's length and positions stay the same.
 */
#include "ui/paragraphs.h"

QString InParagraphsOf16Lines(QString text) {
    constexpr int kLinesPerParagraph = 16;
    int line = 0;
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') && ++line % kLinesPerParagraph != 0) c = QChar::LineSeparator;
    }
    return text;
}

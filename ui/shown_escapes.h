#pragma once

#include <QString>
#include <vector>

// What the result box shows, with each control character written as the escape the text box
// reads: no font draws them, and a NUL would end the text that screen readers get. Line feeds,
// paragraph and line separators and tabs stay what they are; copying gives the escapes.

struct ShownEscape {
    qsizetype iStart;
    qsizetype iLength;
};

struct TextWithEscapes {
    QString sText;
    std::vector<ShownEscape> escapes;  // in order
};

TextWithEscapes WithEscapes(const QString& sText);

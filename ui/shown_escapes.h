#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

// What the result box shows, with each control character written as the escape the text box
// reads, set apart by colour: no font draws them, and a NUL would end the text that screen
// readers get. Line feeds and tabs stay what they are; copying gives the escapes.

struct ShownEscape {
    qsizetype iStart;
    qsizetype iLength;
};

struct TextWithEscapes {
    QString sText;
    std::vector<ShownEscape> escapes;  // in order
};

TextWithEscapes WithEscapes(const QString& sText);

// sText in the box, its control characters written as escapes in the box's link colour.
void ShowWithEscapes(QPlainTextEdit* box, const QString& sText);

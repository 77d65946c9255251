#include "ui/shown_escapes.h"

#include <QTextBlock>
#include <algorithm>

#include "codec/escapes.h"

namespace {

bool IsShownAsEscape(QChar c) {
    return IsControlCharacter(c.unicode()) && c != QLatin1Char('\n') && c != QLatin1Char('\t');
}

}  // namespace

ShownEscapes::ShownEscapes(QPlainTextEdit* box) : QSyntaxHighlighter(box->document()), box_(box) {}

ShownEscapes::Text ShownEscapes::WithEscapes(const QString& sText) {
    if (std::none_of(sText.begin(), sText.end(), IsShownAsEscape)) return {sText, {}};
    Text shown;
    shown.sText.reserve(sText.size() + 16);
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText[i];
        if (!IsShownAsEscape(c)) {
            shown.sText += c;
            continue;
        }
        const char16_t next = i + 1 < sText.size() ? sText[i + 1].unicode() : u'\0';
        const QString sEscape =
            QString::fromStdU16String(ControlCharacterEscape(c.unicode(), next));
        shown.escapes.push_back({shown.sText.size(), sEscape.size()});
        shown.sText += sEscape;
    }
    return shown;
}

// The escapes are known before the box lays the text out, which colours each of its paragraphs
// as it does.
void ShownEscapes::Show(const QString& sText) {
    Text shown = WithEscapes(sText);
    escapes_ = std::move(shown.escapes);
    box_->setPlainText(shown.sText);
}

void ShownEscapes::highlightBlock(const QString& sBlock) {
    if (escapes_.empty()) return;
    const qsizetype iBlockStart = currentBlock().position();
    const qsizetype iBlockEnd = iBlockStart + sBlock.size();
    auto escape = std::ranges::lower_bound(escapes_, iBlockStart, {}, &Escape::iStart);
    if (escape == escapes_.end() || escape->iStart >= iBlockEnd) return;
    QTextCharFormat format;
    format.setForeground(box_->palette().color(QPalette::Link));
    for (; escape != escapes_.end() && escape->iStart < iBlockEnd; ++escape) {
        setFormat(static_cast<int>(escape->iStart - iBlockStart), static_cast<int>(escape->iLength),
                  format);
    }
}

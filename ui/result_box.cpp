#include "ui/result_box.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "ui/contrast.h"
#include "ui/shown_escapes.h"

namespace {

// The palette's link colour, or a shade of it that can be read on the box in any palette.
QColor EscapeColour(const QPalette& palette) {
    constexpr double kTextContrast = 4.5;
    return StandingOut(palette.color(QPalette::Link), {palette.color(QPalette::Base)},
                       kTextContrast, palette.color(QPalette::Text));
}

// Each paragraph that holds escapes is given their colour before the box lays it out; an escape
// never spans two paragraphs. Only those paragraphs are touched, so text without escapes costs
// nothing here. Positions count from iOffset in the document.
void Colour(QPlainTextEdit* box, qsizetype iOffset, const std::vector<ShownEscape>& escapes) {
    if (escapes.empty()) return;
    QTextCharFormat format;
    format.setForeground(EscapeColour(box->palette()));
    QTextDocument* const document = box->document();
    QTextBlock block = document->findBlock(static_cast<int>(iOffset + escapes.front().iStart));
    QList<QTextLayout::FormatRange> ranges;
    for (const ShownEscape& escape : escapes) {
        const qsizetype iStart = iOffset + escape.iStart;
        while (iStart >= block.position() + block.length()) {
            block.layout()->setFormats(std::exchange(ranges, {}));
            block = document->findBlock(static_cast<int>(iStart));
        }
        ranges.append({static_cast<int>(iStart - block.position()),
                       static_cast<int>(escape.iLength), format});
    }
    block.layout()->setFormats(ranges);
}

}  // namespace

ResultBox::ResultBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Nothing here is undone, and a record of every change would grow with each one.
    setUndoRedoEnabled(false);
}

void ResultBox::Show(const BoxText& text) {
    const TextWithEscapes shown = WithEscapes(text.Text());
    setPlainText(shown.sText);
    Colour(this, 0, shown.escapes);
    continuations_.assign(text.Continuations().begin(), text.Continuations().end());
    iRemovedBlocks_ = 0;
}

// A selection that reaches the end stays where it was made: the box's cursor would otherwise
// move on with the text added at its place, and the selection grow over entries it never held.
void ResultBox::Append(const BoxText& text) {
    QTextCursor selection = textCursor();
    const int iAnchor = selection.anchor();
    const int iPosition = selection.position();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const std::int64_t iFirstBlock = end.blockNumber() + iRemovedBlocks_;
    Insert(end, text);
    for (const int iContinuation : text.Continuations())
        continuations_.push_back(iFirstBlock + iContinuation);
    if (selection.hasSelection() && textCursor().position() != iPosition) {
        selection.setPosition(iAnchor);
        selection.setPosition(iPosition, QTextCursor::KeepAnchor);
        setTextCursor(selection);
    }
}

// What was shown moves down by the paragraphs added, which the count of removed blocks makes up
// for, so that the continuations kept still name the same blocks.
void ResultBox::Prepend(const BoxText& text) {
    QTextCursor start(document());
    Insert(start, text);
    iRemovedBlocks_ -= text.Paragraphs();
    for (auto it = text.Continuations().rbegin(); it != text.Continuations().rend(); ++it)
        continuations_.push_front(iRemovedBlocks_ + *it);
}

void ResultBox::Insert(QTextCursor& at, const BoxText& text) {
    const TextWithEscapes shown = WithEscapes(text.Text());
    const int iPosition = at.position();
    at.insertText(shown.sText);
    Colour(this, iPosition, shown.escapes);
}

void ResultBox::RemoveParagraphsBefore(int iParagraph) {
    if (iParagraph <= 0) return;
    QTextCursor start(document());
    start.setPosition(document()->findBlockByNumber(iParagraph).position(),
                      QTextCursor::KeepAnchor);
    start.removeSelectedText();
    iRemovedBlocks_ += iParagraph;
    while (!continuations_.empty() && continuations_.front() < iRemovedBlocks_)
        continuations_.pop_front();
}

bool ResultBox::ContinuesTheLineBefore(int iBlock) const {
    return std::binary_search(continuations_.begin(), continuations_.end(),
                              iBlock + iRemovedBlocks_);
}

// The selection as the box shows it, with line breaks for its paragraph ends and line separators,
// but for those between the pieces of one cut line.
QMimeData* ResultBox::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    QString sText = selection.selectedText();
    int iBlock = document()->findBlock(selection.selectionStart()).blockNumber();
    QString sCopied;
    sCopied.reserve(sText.size());
    for (const QChar c : sText) {
        if (c == QChar::ParagraphSeparator) {
            if (!ContinuesTheLineBefore(++iBlock)) sCopied += QLatin1Char('\n');
        } else if (c == QChar::LineSeparator) {
            sCopied += QLatin1Char('\n');
        } else {
            sCopied += c;
        }
    }
    auto* const copied = new QMimeData;
    copied->setText(sCopied);
    return copied;
}

/*
 * Builds one string in which '\n' ends a paragraph and U+2028 parts the lines within one, with
 * iParagraphs_ and continuations_ kept in step beside it. AddReceived and AddLines split their
 * text, AddLine appends each line, and EndParagraph closes what is still open. PlainText uses the
 * same counts to undo the cuts.
 */
#include "ui/box_text.h"

#include "ui/shown_escapes.h"

#include "ui/line_breaks.h"

void BoxText::AddReceived(std::u16string_view sText) {
    sText_.reserve(sText_.size() + static_cast<qsizetype>(sText.size()) + 1);
    ForEachLine(sText, [this](std::u16string_view sLine, bool) {
        AddLine(QStringView(sLine.data(), static_cast<qsizetype>(sLine.size())));
    });
    // A text without lines still takes one, so that a notice under it has a line of its own.
    if (sText.empty()) AddLine({});
    EndParagraph();
}

void BoxText::AddLines(QStringView sLines) {
    sText_.reserve(sText_.size() + sLines.size() + 1);
    if (sLines.isEmpty()) AddLine({});
    for (qsizetype i = 0; i < sLines.size();) {
        qsizetype iEnd = sLines.indexOf(QLatin1Char('\n'), i);
        if (iEnd < 0) iEnd = sLines.size();
        AddLine(sLines.mid(i, iEnd - i));
        // Steps over the '\n', so a text that ends with one gets no extra empty line.
        i = iEnd + 1;
    }
    EndParagraph();
}

void BoxText::AddLastLine(QStringView sText) {
    sText_ += sText;
}

// A line is cut only where no character is split in two.
void BoxText::AddLine(QStringView sLine) {
    if (sLine.size() <= kPiece) {
        sText_ += sLine;
        sText_ += QChar::LineSeparator;
        if (++iLinesInParagraph_ == iLinesPerParagraph_) EndParagraph();
        return;
    }
    // Short lines still open are closed first, so that the pieces start a paragraph of their own.
    // In an empty box, a line of 2500 characters becomes pieces of 1024, 1024 and 452 in
    // paragraphs 0 to 2, and continuations_ gets 1 and 2.
    EndParagraph();
    while (!sLine.isEmpty()) {
        qsizetype iCut = std::min(kPiece, sLine.size());
        if (iCut < sLine.size() && sLine[iCut - 1].isHighSurrogate()) --iCut;
        sText_ += sLine.first(iCut);
        sText_ += QLatin1Char('\n');
        sLine = sLine.sliced(iCut);
        if (!sLine.isEmpty()) continuations_.push_back(iParagraphs_ + 1);
        ++iParagraphs_;
    }
    iLinesInParagraph_ = 0;
}

QString BoxText::PlainText() const {
    const QString sShown = WithEscapes(sText_).sText;
    QString sPlain;
    sPlain.reserve(sShown.size());
    int iParagraph = 0;
    auto continuation = continuations_.begin();
    for (const QChar c : sShown) {
        if (c == QLatin1Char('\n')) {
            // Now the number of the paragraph after this '\n'. It matches continuations_, which
            // ascends, only while the escapes neither add nor remove a '\n'.
            ++iParagraph;
            while (continuation != continuations_.end() && *continuation < iParagraph)
                ++continuation;
            if (continuation != continuations_.end() && *continuation == iParagraph) continue;
            sPlain += c;
        } else {
            sPlain += c == QChar::LineSeparator ? QLatin1Char('\n') : c;
        }
    }
    return sPlain;
}

void BoxText::EndParagraph() {
    if (iLinesInParagraph_ == 0) return;
    // A count above zero means that the last character is AddLine's separator, which the
    // paragraph's end replaces.
    sText_.back() = QLatin1Char('\n');
    ++iParagraphs_;
    iLinesInParagraph_ = 0;
}

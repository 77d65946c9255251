#pragma once

#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

// Text for the result box, which lays out a paragraph whole as soon as any of it shows and has to
// create every paragraph: short lines may be joined into paragraphs of several by line separators
// (U+2028, which the box shows and copies as line breaks), and a line longer than kPiece
// characters is cut into pieces of a paragraph each, so that neither many short lines nor one
// long one keeps the window waiting. The box joins the pieces of a line again when it is copied.
// Every text ends with a paragraph's end, so that what is added after it starts a paragraph of
// its own.
class BoxText {
  public:
    static constexpr qsizetype kPiece = 1024;
    // What a long text of short lines (a hex dump, a transcript) is best shown in.
    static constexpr int kLinesPerParagraph = 16;

    explicit BoxText(int iLinesPerParagraph = 1) : iLinesPerParagraph_(iLinesPerParagraph) {}

    // A received text: each of its lines, and a line end after the last one when it has none.
    void AddReceived(std::u16string_view sText);
    // Lines that end with '\n' (a hex dump, a heading); a last one without '\n' is ended too, and
    // no lines at all make one empty line.
    void AddLines(QStringView sLines);
    // Text that stands as it is on the last line, with nothing after it: a notice under a block.
    void AddLastLine(QStringView sText);

    const QString& Text() const { return sText_; }
    // The text as the box shows and copies it: its escapes written out, a line break for each
    // paragraph's end and line separator, but for those between the pieces of one cut line.
    QString PlainText() const;
    // The paragraphs, counted from 0 within Text(), that go on with the line of the one before.
    const std::vector<int>& Continuations() const { return continuations_; }
    // How many paragraph ends Text() holds.
    int Paragraphs() const { return iParagraphs_; }

  private:
    void AddLine(QStringView sLine);
    void EndParagraph();

    const int iLinesPerParagraph_;
    QString sText_;
    int iLinesInParagraph_ = 0;
    int iParagraphs_ = 0;
    std::vector<int> continuations_;
};

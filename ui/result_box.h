#pragma once

#include <QMimeData>
#include <QPlainTextEdit>
#include <cstdint>
#include <deque>

#include "ui/box_text.h"

// The box that shows what came back: read-only but selectable, with control characters shown as
// the escapes the text box reads, in the palette's link colour. It is given its text whole, or
// added to at the end and cut at the start (a transcript that grows while its oldest entries are
// dropped), and copies a line that was cut into pieces as the one line it is.
class ResultBox final : public QPlainTextEdit {
  public:
    explicit ResultBox(QWidget* parent);

    // Replaces everything shown.
    void Show(const BoxText& text);
    // Adds after what is shown, which ends with a paragraph's end.
    void Append(const BoxText& text);
    // Removes the first paragraphs, up to the one numbered iParagraph.
    void RemoveParagraphsBefore(int iParagraph);
    // Adds before what is shown.
    void Prepend(const BoxText& text);

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    void Insert(QTextCursor& at, const BoxText& text);
    bool ContinuesTheLineBefore(int iBlock) const;

    // Block numbers, counted since the text was last given whole, of the pieces of a cut line
    // after its first; and how many blocks have been removed from the start since.
    std::deque<std::int64_t> continuations_;
    std::int64_t iRemovedBlocks_ = 0;
};

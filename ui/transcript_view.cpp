/*
 * Mirrors the transcript in the box by remembering which entry numbers are shown and how many
 * paragraphs each takes. Update removes dropped entries, then appends new ones, and falls back to
 * Show when that bookkeeping no longer matches.
 */
#include "ui/transcript_view.h"

#include <QScrollBar>

#include "ui/transcript_text.h"

void TranscriptView::Show(bool bHex) {
    bHex_ = bHex;
    iRevision_ = transcript_.Revision();
    iFirst_ = iEnd_ = transcript_.FirstNumber();
    paragraphs_.clear();
    BoxText shown(BoxText::kLinesPerParagraph);
    const QString sDroppedLine = DroppedLine(transcript_);
    if (!sDroppedLine.isEmpty()) shown.AddLines(sDroppedLine);
    iDroppedLineParagraphs_ = shown.Paragraphs();
    AddNewEntries(shown);
    box_->Show(shown);
    box_->moveCursor(QTextCursor::End);
}

void TranscriptView::Update() {
    // With entries 0 to 4 shown and FirstNumber() at 8, entries 5 to 7 came and went unseen.
    // DropGoneEntries would then run out of paragraph counts, so this is checked first.
    const bool bDroppedBeyondShown = transcript_.FirstNumber() > iEnd_;
    if (transcript_.Revision() != iRevision_ || bDroppedBeyondShown) {
        Show(bHex_);
        return;
    }
    QScrollBar* const scroll = box_->verticalScrollBar();
    // Read before the box changes, because removing or adding paragraphs moves the maximum.
    const bool bAtNewest = scroll->value() == scroll->maximum();
    DropGoneEntries();
    if (iEnd_ != transcript_.EndNumber()) {
        BoxText added(BoxText::kLinesPerParagraph);
        AddNewEntries(added);
        box_->Append(added);
    }
    if (bAtNewest) scroll->setValue(scroll->maximum());
}

void TranscriptView::DropGoneEntries() {
    if (transcript_.FirstNumber() == iFirst_) return;
    // The old dropped line goes too, as its counts are out of date: 1 paragraph for it and entries
    // of 2 and 3 make 6.
    int iParagraphs = iDroppedLineParagraphs_;
    for (; iFirst_ < transcript_.FirstNumber(); ++iFirst_) {
        iParagraphs += paragraphs_.front();
        paragraphs_.pop_front();
    }
    box_->RemoveParagraphsBefore(iParagraphs);
    BoxText dropped;
    dropped.AddLines(DroppedLine(transcript_));
    box_->Prepend(dropped);
    iDroppedLineParagraphs_ = dropped.Paragraphs();
}

void TranscriptView::AddNewEntries(BoxText& shown) {
    for (; iEnd_ < transcript_.EndNumber(); ++iEnd_) {
        const int iBefore = shown.Paragraphs();
        AddEntry(shown, transcript_.At(iEnd_), bHex_);
        paragraphs_.push_back(shown.Paragraphs() - iBefore);
    }
}

#include "ui/transcript_view.h"

#include <QScrollBar>

#include "ui/transcript_text.h"

void TranscriptView::Show(bool bHex) {
    bHex_ = bHex;
    iRevision_ = transcript_.Revision();
    iFirst_ = iEnd_ = transcript_.FirstNumber();
    paragraphs_.clear();
    BoxText dropped;
    const QString sDroppedLine = DroppedLine(transcript_);
    if (!sDroppedLine.isEmpty()) dropped.AddLines(sDroppedLine);
    iDroppedLineParagraphs_ = dropped.Paragraphs();
    box_->Show(dropped);
    AddNewEntries();
    box_->moveCursor(QTextCursor::End);
}

void TranscriptView::Update() {
    const bool bDroppedBeyondShown = transcript_.FirstNumber() > iEnd_;
    if (transcript_.Revision() != iRevision_ || bDroppedBeyondShown) {
        Show(bHex_);
        return;
    }
    QScrollBar* const scroll = box_->verticalScrollBar();
    const bool bAtNewest = scroll->value() == scroll->maximum();
    DropGoneEntries();
    AddNewEntries();
    if (bAtNewest) scroll->setValue(scroll->maximum());
}

void TranscriptView::DropGoneEntries() {
    if (transcript_.FirstNumber() == iFirst_) return;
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

void TranscriptView::AddNewEntries() {
    if (iEnd_ == transcript_.EndNumber()) return;
    BoxText added(BoxText::kLinesPerParagraph);
    for (; iEnd_ < transcript_.EndNumber(); ++iEnd_) {
        const int iBefore = added.Paragraphs();
        AddEntry(added, transcript_.At(iEnd_), bHex_);
        paragraphs_.push_back(added.Paragraphs() - iBefore);
    }
    box_->Append(added);
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ui/result_box.h"
#include "ui/transcript.h"

// The transcript in the result box, kept up to date at the cost of what changed: new entries are
// added at the end and dropped ones taken from the start. It is laid out whole only when it is
// first shown, its view changes, or entries already shown change (a Clear, a character that never
// came whole).
class TranscriptView {
  public:
    TranscriptView(ResultBox* box, const Transcript& transcript)
        : box_(box), transcript_(transcript) {}

    // Shows the whole transcript afresh, at its newest entry.
    void Show(bool bHex);
    // Brings what is shown up to date with the transcript, at the newest entry if the view was
    // there.
    void Update();

  private:
    // Adds the entries not yet shown to what is to be shown.
    void AddNewEntries(BoxText& shown);
    void DropGoneEntries();

    ResultBox* const box_;
    const Transcript& transcript_;
    bool bHex_ = false;
    std::uint64_t iRevision_ = 0;
    // Shown: entries from iFirst_ up to iEnd_, in their paragraphs, after the dropped line's.
    std::size_t iFirst_ = 0;
    std::size_t iEnd_ = 0;
    std::deque<int> paragraphs_;
    int iDroppedLineParagraphs_ = 0;
};

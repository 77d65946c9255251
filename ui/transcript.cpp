/*
 * Records events in a deque whose running cost decides when old entries go. Each recording method
 * goes through Add, which stamps the time, cuts oversized content and calls DropOldest until the
 * new entry fits or nothing is left. Clear and LastBlockEndsWith raise the revision instead, since
 * they alter entries that may already be on display.
 */
#include "ui/transcript.h"

#include <algorithm>

Transcript::Transcript(std::size_t iLimit, std::function<Clock::time_point()> now)
    : iLimit_(iLimit), now_(std::move(now)) {}

void Transcript::Clear() {
    entries_.clear();
    iCost_ = 0;
    iDroppedEntries_ = 0;
    iDroppedBytes_ = 0;
    ++iRevision_;
}

void Transcript::Connecting(std::u16string_view sWhere) {
    Add(kConnecting, {}, 0, sWhere);
}

void Transcript::Sent(std::string_view bytes, std::size_t iSize) {
    Add(kSent, bytes, iSize, {});
}

void Transcript::NotSent(std::size_t iSize) {
    Add(kNotSent, {}, iSize, {});
}

void Transcript::Received(std::string_view bytes, std::u16string_view sText) {
    Add(kReceived, bytes, bytes.size(), sText);
}

void Transcript::Notice(std::u16string_view sNotice) {
    Add(kNotice, {}, 0, sNotice);
}

void Transcript::LastBlockEndsWith(std::u16string_view sText) {
    // Sends and notices may have come after the block, so the search runs backwards past them. If
    // the block itself has been dropped, the text is discarded.
    const auto last = std::find_if(entries_.rbegin(), entries_.rend(),
                                   [](const Entry& entry) { return entry.kind == kReceived; });
    if (last == entries_.rend()) return;
    last->sText.append(sText);
    ++iRevision_;
}

std::size_t Transcript::Cost(const Entry& entry) {
    // A received block's text is left out, so LastBlockEndsWith can lengthen it without putting
    // iCost_ out of step.
    const std::size_t iWords = entry.kind == kReceived ? 0 : entry.sText.size();
    return kEntryCost + entry.bytes.size() + iWords;
}

void Transcript::Add(Kind kind, std::string_view bytes, std::size_t iSize,
                     std::u16string_view sText) {
    // Neither the content nor the words of one entry are kept beyond the whole limit; a block
    // decoded is never longer in code units than in bytes, and is cut with its bytes.
    const std::size_t iRoom = iLimit_ > kEntryCost ? iLimit_ - kEntryCost : 0;
    Entry entry{now_(), kind, std::string(bytes.substr(0, std::min(bytes.size(), iRoom))), iSize,
                std::u16string(sText.substr(0, std::min(sText.size(), iRoom)))};
    const std::size_t iCost = Cost(entry);
    // With a limit of 100, a 50-byte send keeps 36 bytes, costs 100 and so empties the deque
    // first.
    while (!entries_.empty() && iCost_ + iCost > iLimit_)
        DropOldest();
    iCost_ += iCost;
    entries_.push_back(std::move(entry));
}

void Transcript::DropOldest() {
    const Entry& oldest = entries_.front();
    iCost_ -= Cost(oldest);
    // A send that never went out has a size too, but it does not count.
    iDroppedBytes_ += oldest.kind == kReceived || oldest.kind == kSent ? oldest.iSize : 0;
    ++iDroppedEntries_;
    entries_.pop_front();
}

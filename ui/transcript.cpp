#include "ui/transcript.h"

#include <algorithm>

Transcript::Transcript(std::size_t iLimit, std::function<Clock::time_point()> now)
    : iLimit_(iLimit), now_(std::move(now)) {}

void Transcript::Clear() {
    entries_.clear();
    iBytesKept_ = 0;
    iDroppedEntries_ = 0;
    iDroppedBytes_ = 0;
}

void Transcript::Sent(std::string_view bytes) {
    Add(kSent, bytes, {});
}

void Transcript::Received(std::string_view bytes, std::u16string_view sText) {
    Add(kReceived, bytes, sText);
}

void Transcript::Notice(std::u16string_view sNotice) {
    std::u16string sLine(sNotice);
    // A notice's reason stands on its own line in the box; here the whole notice is one line,
    // each of its lines a sentence.
    for (std::size_t at; (at = sLine.find(u'\n')) != std::u16string::npos;)
        sLine.replace(at, 1, at > 0 && sLine[at - 1] == u'.' ? u" " : u". ");
    Add(kNotice, {}, sLine);
}

void Transcript::LastBlockEndsWith(std::u16string_view sText) {
    const auto last = std::find_if(entries_.rbegin(), entries_.rend(),
                                   [](const Entry& entry) { return entry.kind == kReceived; });
    if (last != entries_.rend()) last->sText.append(sText);
}

void Transcript::Add(Kind kind, std::string_view bytes, std::u16string_view sText) {
    const std::string_view kept = bytes.substr(0, std::min(bytes.size(), iLimit_));
    // A block decoded is never longer in code units than in bytes; cut with its bytes.
    const std::u16string_view keptText =
        kind == kReceived ? sText.substr(0, std::min(sText.size(), iLimit_)) : sText;
    while (!entries_.empty() && iBytesKept_ + kept.size() > iLimit_)
        DropOldest();
    entries_.push_back({now_(), kind, std::string(kept), bytes.size(), std::u16string(keptText)});
    iBytesKept_ += kept.size();
}

void Transcript::DropOldest() {
    const Entry& oldest = entries_.front();
    iBytesKept_ -= oldest.bytes.size();
    iDroppedBytes_ += oldest.iSize;
    ++iDroppedEntries_;
    entries_.pop_front();
}

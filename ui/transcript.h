#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

// The record of the conversations of the window's life: each connection begun, each send as it
// went out (or did not), each block received and each notice, with its time, oldest first. Kept
// as things happen, whatever the result box shows, so that no block is missed however fast they
// come. Bounded: entries are dropped from the start to keep what the entries hold (content, a
// notice's words, and kEntryCost for each one's heading) within the limit, and what was dropped
// is counted.
class Transcript {
  public:
    using Clock = std::chrono::system_clock;
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;
    // What an entry costs beyond its content and words: its heading and its keeping.
    static constexpr std::size_t kEntryCost = 64;

    enum Kind {
        kConnecting,  // a connection begun: sText is where it goes
        kSent,        // bytes as they began to go out
        kNotSent,     // a send the connection ended before any of it went out
        kReceived,
        kNotice,
    };
    struct Entry {
        Clock::time_point when;
        Kind kind = kNotice;
        // What went out or came in, as on the wire; for an entry larger than the whole limit,
        // only its first bytes are kept.
        std::string bytes;
        std::size_t iSize = 0;  // the entry's whole size in bytes
        // A received block decoded as the text view shows it (a character split between two
        // blocks whole with the second); a notice's words; where a connection goes.
        std::u16string sText;
    };

    // limit and now are for tests: a small bound, a fixed time.
    explicit Transcript(std::size_t iLimit = kDefaultLimit,
                        std::function<Clock::time_point()> now = Clock::now);

    std::size_t Limit() const { return iLimit_; }

    void Clear();
    void Connecting(std::u16string_view sWhere);
    // bytes is the send as it began to go out, or its first Limit() bytes; iSize its size.
    void Sent(std::string_view bytes, std::size_t iSize);
    void NotSent(std::size_t iSize);
    void Received(std::string_view bytes, std::u16string_view sText);
    // A notice: one line, or a list whose items are lines.
    void Notice(std::u16string_view sNotice);
    // The text of the latest block received ends with sText: the connection ended in the middle
    // of a character.
    void LastBlockEndsWith(std::u16string_view sText);

    // Entries are numbered from 0 at the last Clear; those before FirstNumber() have been dropped.
    std::size_t FirstNumber() const { return iDroppedEntries_; }
    std::size_t EndNumber() const { return iDroppedEntries_ + entries_.size(); }
    const Entry& At(std::size_t iNumber) const { return entries_[iNumber - iDroppedEntries_]; }
    std::size_t DroppedEntries() const { return iDroppedEntries_; }
    std::size_t DroppedBytes() const { return iDroppedBytes_; }
    // Changes when entries already recorded change or go all at once (Clear), rather than being
    // added or dropped from the start: whatever shows them shows them afresh.
    std::uint64_t Revision() const { return iRevision_; }

  private:
    void Add(Kind kind, std::string_view bytes, std::size_t iSize, std::u16string_view sText);
    static std::size_t Cost(const Entry& entry);
    void DropOldest();

    std::size_t iLimit_;
    std::function<Clock::time_point()> now_;
    std::deque<Entry> entries_;
    std::size_t iCost_ = 0;
    std::size_t iDroppedEntries_ = 0;
    std::size_t iDroppedBytes_ = 0;
    std::uint64_t iRevision_ = 0;
};

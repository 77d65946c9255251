#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

// The record of a conversation since the last Connect click: each send, each block received and
// each notice, with its time, oldest first. Kept as things happen, whatever the result box shows,
// so that no block is missed however fast they come. Bounded: the most recent kDefaultLimit bytes
// of content (sent and received) are kept, and what was dropped to keep them is counted.
class Transcript {
  public:
    using Clock = std::chrono::system_clock;
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;

    enum Kind { kSent, kReceived, kNotice };
    struct Entry {
        Clock::time_point when;
        Kind kind = kNotice;
        // What went out or came in, as on the wire; for an entry larger than the whole limit,
        // only its first bytes are kept.
        std::string bytes;
        std::size_t iSize = 0;  // the entry's whole size in bytes
        // A received block decoded as the text view shows it (a character split between two
        // blocks whole with the second); a notice's words, on one line.
        std::u16string sText;
    };

    // limit and now are for tests: a small bound, a fixed time.
    explicit Transcript(std::size_t iLimit = kDefaultLimit,
                        std::function<Clock::time_point()> now = Clock::now);

    void Clear();
    void Sent(std::string_view bytes);
    void Received(std::string_view bytes, std::u16string_view sText);
    void Notice(std::u16string_view sNotice);
    // The text of the latest block received ends with sText: the connection ended in the middle
    // of a character.
    void LastBlockEndsWith(std::u16string_view sText);

    const std::deque<Entry>& Entries() const { return entries_; }
    std::size_t DroppedEntries() const { return iDroppedEntries_; }
    std::size_t DroppedBytes() const { return iDroppedBytes_; }

  private:
    void Add(Kind kind, std::string_view bytes, std::u16string_view sText);
    void DropOldest();

    std::size_t iLimit_;
    std::function<Clock::time_point()> now_;
    std::deque<Entry> entries_;
    std::size_t iBytesKept_ = 0;
    std::size_t iDroppedEntries_ = 0;
    std::size_t iDroppedBytes_ = 0;
};

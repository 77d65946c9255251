#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What is handed to the socket and not yet taken by the system, in order. Sent bytes are dropped
// from the front only once they are kCompactAfter, so that a slow reader costs an occasional move
// rather than one per write.
class SendQueue {
  public:
    static constexpr std::size_t kCompactAfter = 64 * 1024;

    // Taken by value: a long message handed over whole to an empty queue is queued without a copy.
    void Append(std::string bytes) {
        if (bytes_.empty()) {
            bytes_ = std::move(bytes);
        } else {
            bytes_.append(bytes);
        }
    }
    std::string_view Unsent() const { return std::string_view(bytes_).substr(iSent_); }
    std::size_t Waiting() const { return bytes_.size() - iSent_; }
    bool Empty() const { return bytes_.empty(); }
    // iBytes more have been taken by the system.
    void Sent(std::size_t iBytes) {
        iSent_ += iBytes;
        if (iSent_ == bytes_.size()) Drop();
    }
    void Compact() {
        if (iSent_ < kCompactAfter) return;
        bytes_.erase(0, iSent_);
        iSent_ = 0;
    }
    // Gives up on what is waiting: how many bytes that was.
    std::size_t Drop() {
        const std::size_t iDropped = Waiting();
        bytes_.clear();
        iSent_ = 0;
        return iDropped;
    }

  private:
    std::string bytes_;
    std::size_t iSent_ = 0;  // bytes at the front already taken
};

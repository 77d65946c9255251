#pragma once

#include <string_view>

// Writes the reply's bytes to a descriptor exactly as they came off the socket: nothing decoded,
// changed or added. A descriptor that is not ready (a non-blocking pipe whose reader is behind)
// is waited for, as a blocking one would be; only a real error fails.
class ReplyOutput {
  public:
    explicit ReplyOutput(int fd) : fd_(fd) {}

    // Does nothing once a write has failed.
    void Write(std::string_view bytes);
    // The descriptor could not take a block. Said on standard error in one line, except for a
    // reader that has gone away (a closed pipe), which is no news to whoever closed it.
    bool Failed() const { return bFailed_; }

  private:
    void Fail(int error);

    int fd_;
    bool bFailed_ = false;
};

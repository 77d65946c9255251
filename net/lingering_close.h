#pragma once

#include <chrono>
#include <memory>

#include "net/event_loop.h"
#include "net/transport.h"
#include "net/unique_fd.h"

// A TLS connection closed while the socket could not take its close_notify: Close is immediate
// for whoever closes, so the connection is kept here, apart, until the socket takes the alert or
// kLimit has passed, and only then closed. Without it the service would see a close without
// close_notify, which says that what it sent may have been cut short.
class LingeringClose {
  public:
    static constexpr std::chrono::milliseconds kLimit{1000};

    explicit LingeringClose(EventLoop& loop) : loop_(loop) {}
    ~LingeringClose() { Drop(); }
    LingeringClose(const LingeringClose&) = delete;
    LingeringClose& operator=(const LingeringClose&) = delete;

    // Takes the connection whose close_notify waits for the socket; one that was waiting
    // before is closed at once.
    void Take(UniqueFd fd, std::unique_ptr<Transport> tls);
    // A connection is still waiting.
    bool Waiting() const { return fd_.Valid(); }

  private:
    void TryAgain();
    void Drop();

    EventLoop& loop_;
    UniqueFd fd_;
    std::unique_ptr<Transport> tls_;
    EventLoop::TimerId timer_ = 0;
};

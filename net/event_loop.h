#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// The few calls the socket component and the waits need from an event loop. Batch mode runs them
// on poll(2); the window puts the same calls on Qt's loop, so the component runs unchanged in both.
//
// Callbacks may watch, unwatch, add or cancel anything, their own registration included, while
// the loop is delivering.
class EventLoop {
  public:
    enum Interest : unsigned { kReadable = 1u, kWritable = 2u };
    using FdCallback = std::function<void(unsigned ready)>;
    using TimerCallback = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~EventLoop() = default;

    // Calls back with the Interest bits that are ready while fd is ready for any of interest.
    // Watching an fd again replaces its interest and callback.
    virtual void Watch(int fd, unsigned interest, FdCallback callback) = 0;
    virtual void Unwatch(int fd) = 0;

    // Calls back once, after delay; a delay of zero posts the callback to the next delivery.
    virtual TimerId AddTimer(std::chrono::milliseconds delay, TimerCallback callback) = 0;
    virtual void CancelTimer(TimerId id) = 0;

    // Blocks until at least one watched fd or timer is ready, then delivers what is ready. Every
    // wait of the program is `while (!condition) loop.RunOnce();`. Calling it with no fd watched
    // and no timer pending is a programming error: the process stops with a message.
    virtual void RunOnce() = 0;
};

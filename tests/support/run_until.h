#pragma once

#include <chrono>
#include <functional>

#include "net/event_loop.h"
#include "tests/support/time_limits.h"

// Runs the loop until done() holds or exactly the time given passes. Returns done().
inline bool RunUntilOrFor(EventLoop& loop, const std::function<bool()>& done,
                          std::chrono::milliseconds time) {
    bool expired = false;
    const auto watchdog = loop.AddTimer(time, [&expired] { expired = true; });
    while (!done() && !expired)
        loop.RunOnce();
    loop.CancelTimer(watchdog);
    return done();
}

// Runs the loop until done() holds, or the limit passes (as long as this build needs it), so that
// a fault fails the test instead of hanging it. Returns done().
inline bool RunUntil(EventLoop& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return RunUntilOrFor(loop, done, Ample(limit));
}

// Lets the loop deliver whatever comes within the given time.
inline void RunFor(EventLoop& loop, std::chrono::milliseconds time) {
    RunUntilOrFor(
        loop, [] { return false; }, time);
}

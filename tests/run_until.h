#pragma once

#include <chrono>
#include <functional>

#include "net/event_loop.h"

// Runs the loop until done() holds or the limit passes, so that a fault fails the test instead
// of hanging it. Returns done().
inline bool RunUntil(EventLoop& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    bool expired = false;
    const auto watchdog = loop.AddTimer(limit, [&expired] { expired = true; });
    while (!done() && !expired)
        loop.RunOnce();
    loop.CancelTimer(watchdog);
    return done();
}

// Lets the loop deliver whatever comes within the given time.
inline void RunFor(EventLoop& loop, std::chrono::milliseconds time) {
    RunUntil(
        loop, [] { return false; }, time);
}

/*
 * Makes a repeating tick from the loop's one-shot timers: while enabled, each expiry adds the
 * next.
 */
#include "net/interval_timer.h"

IntervalTimer::IntervalTimer(EventLoop& loop, std::chrono::milliseconds interval,
                             std::function<void()> tick)
    : loop_(loop), interval_(interval), tick_(std::move(tick)) {}

IntervalTimer::~IntervalTimer() {
    SetEnabled(false);
}

void IntervalTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        Arm();
    } else {
        loop_.CancelTimer(pending_);
    }
}

void IntervalTimer::Arm() {
    pending_ = loop_.AddTimer(interval_, [this] {
        // Armed before the tick, so a tick that disables the timer cancels the new registration.
        Arm();
        tick_();
    });
}

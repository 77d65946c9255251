#pragma once

#include <chrono>
#include <functional>

#include "net/event_loop.h"

// A timer that ticks every Interval while it is enabled, like a window's invisible timer control.
class IntervalTimer {
  public:
    IntervalTimer(EventLoop& loop, std::chrono::milliseconds interval, std::function<void()> tick);
    ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

  private:
    void Arm();

    EventLoop& loop_;
    std::chrono::milliseconds interval_;
    std::function<void()> tick_;
    bool enabled_ = false;
    EventLoop::TimerId pending_ = 0;
};

#pragma once

#include <poll.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "net/event_loop.h"

// The event loop of batch mode: one poll(2) call per RunOnce, on a monotonic clock.
class PollLoop final : public EventLoop {
  public:
    void Watch(int fd, unsigned interest, FdCallback callback) override;
    void Unwatch(int fd) override;
    TimerId AddTimer(std::chrono::milliseconds delay, TimerCallback callback) override;
    void CancelTimer(TimerId id) override;
    void RunOnce() override;

  private:
    using Clock = std::chrono::steady_clock;

    struct Watcher {
        unsigned interest = 0;
        // Shared so that a callback which unwatches its own fd does not destroy itself mid-call.
        std::shared_ptr<FdCallback> callback;
        // Tells a new registration from a stale poll result for a closed fd whose number was
        // reused during the same delivery.
        std::uint64_t registration = 0;
    };
    struct PendingTimer {
        Clock::time_point due;
        TimerCallback callback;
    };

    int PollTimeoutMs() const;
    void DeliverReady(const std::vector<pollfd>& polled,
                      const std::vector<std::uint64_t>& registrations);
    void DeliverDueTimers();

    std::map<int, Watcher> watchers_;
    std::map<TimerId, PendingTimer> timers_;
    std::uint64_t nextRegistration_ = 1;
    TimerId nextTimerId_ = 1;
};

#include "net/poll_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

void PollLoop::Watch(int fd, unsigned interest, FdCallback callback) {
    auto [it, inserted] = watchers_.try_emplace(fd);
    if (inserted) it->second.registration = nextRegistration_++;
    it->second.interest = interest;
    it->second.callback = std::make_shared<FdCallback>(std::move(callback));
}

void PollLoop::Unwatch(int fd) {
    watchers_.erase(fd);
}

EventLoop::TimerId PollLoop::AddTimer(std::chrono::milliseconds delay, TimerCallback callback) {
    const TimerId id = nextTimerId_++;
    timers_.emplace(id, PendingTimer{Clock::now() + delay, std::move(callback)});
    return id;
}

void PollLoop::CancelTimer(TimerId id) {
    timers_.erase(id);
}

int PollLoop::PollTimeoutMs() const {
    if (timers_.empty()) return -1;
    const auto earliest = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
        return a.second.due < b.second.due;
    });
    const auto wait = earliest->second.due - Clock::now();
    if (wait <= Clock::duration::zero()) return 0;
    // Rounded up: waking a little early would only find nothing due and poll again.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

// Timers that fell due while the loop was busy fire in the order they fell due; timers due at
// the same moment fire in the order they were added, which their ids give.
void PollLoop::DeliverDueTimers() {
    const auto now = Clock::now();
    std::vector<std::pair<Clock::time_point, TimerId>> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now) due.emplace_back(timer.due, id);
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        const auto it = timers_.find(id);
        if (it == timers_.end()) continue;  // cancelled by an earlier callback
        const TimerCallback callback = std::move(it->second.callback);
        timers_.erase(it);
        callback();
    }
}

namespace {

unsigned ReadyBits(short revents) {
    // An error or hang-up is reported both ways so that whoever watches finds it on its next call.
    unsigned ready = 0;
    if (revents & (POLLIN | POLLERR | POLLHUP)) ready |= EventLoop::kReadable;
    if (revents & (POLLOUT | POLLERR | POLLHUP)) ready |= EventLoop::kWritable;
    return ready;
}

// A fault in the program's own bookkeeping that no caller could recover from: a wait would spin
// a core or hang for good, so the process stops and says why.
[[noreturn]] void StopLoudly(const char* what) {
    std::fprintf(stderr, "kelvaro: internal error: %s\n", what);
    std::abort();
}

}  // namespace

void PollLoop::RunOnce() {
    std::vector<pollfd> polled;
    std::vector<std::uint64_t> registrations;
    for (const auto& [fd, watcher] : watchers_) {
        if (watcher.interest == 0) continue;
        short events = 0;
        if (watcher.interest & kReadable) events |= POLLIN;
        if (watcher.interest & kWritable) events |= POLLOUT;
        polled.push_back({fd, events, 0});
        registrations.push_back(watcher.registration);
    }
    // Every caller waits in `while (!condition) loop.RunOnce();`: with nothing that could ever
    // change the condition, returning would spin a core and blocking would hang for good.
    if (polled.empty() && timers_.empty()) StopLoudly("waiting with nothing to wait for");

    const int count = poll(polled.data(), polled.size(), PollTimeoutMs());
    // Tried again at once, a failing poll would spin until a timer happened to be due, and then
    // report what had not happened (a time-out, no reply) in place of what had.
    if (count < 0 && errno == ENOMEM) throw std::bad_alloc();
    if (count < 0 && errno != EINTR)
        StopLoudly(("poll: " + std::string(std::strerror(errno))).c_str());
    // Readiness first: after a stall (a stopped process, a loaded machine) a connection may have
    // been made and its time-out have passed too, and what happened is what counts.
    if (count > 0) DeliverReady(polled, registrations);
    DeliverDueTimers();
}

void PollLoop::DeliverReady(const std::vector<pollfd>& polled,
                            const std::vector<std::uint64_t>& registrations) {
    for (std::size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        // Closed while still watched: poll would report it at once on every call from now on.
        if (polled[i].revents & POLLNVAL) StopLoudly("a watched descriptor was closed");
        const auto it = watchers_.find(polled[i].fd);
        if (it == watchers_.end() || it->second.registration != registrations[i]) continue;
        const unsigned ready = ReadyBits(polled[i].revents) & it->second.interest;
        if (ready == 0) continue;
        const auto callback = it->second.callback;
        (*callback)(ready);
    }
}

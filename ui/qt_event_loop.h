#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>

#include "net/event_loop.h"

// The core's event loop calls on Qt's loop, so that the socket component and its handlers run
// unchanged inside the window: a QSocketNotifier for each watched direction, a QTimer for each
// timer, and RunOnce blocking in Qt's own wait.
class QtEventLoop final : public EventLoop {
  public:
    QtEventLoop() = default;
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void Watch(int fd, unsigned interest, FdCallback callback) override;
    void Unwatch(int fd) override;
    TimerId AddTimer(std::chrono::milliseconds delay, TimerCallback callback) override;
    void CancelTimer(TimerId id) override;
    void RunOnce() override;

  private:
    struct Watcher {
        unsigned interest = 0;
        std::shared_ptr<FdCallback> callback;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr;
    };
    struct PendingTimer {
        QTimer* timer = nullptr;
        TimerCallback callback;
    };

    QSocketNotifier* Notifier(int fd, QSocketNotifier::Type type, unsigned bit);
    void Deliver(int fd, unsigned bit);
    void Fire(TimerId id);

    std::map<int, Watcher> watchers_;
    std::map<TimerId, PendingTimer> timers_;
    TimerId nextTimerId_ = 1;
};

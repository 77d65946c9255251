/*
 * Maps watched descriptors and timers onto Qt notifiers and timers, and Qt's signals back onto the
 * callbacks. Each signal carries just a descriptor or an id, which Deliver and Fire look up
 * afresh, so one that arrives after Unwatch or CancelTimer finds no entry and does nothing.
 */
#include "ui/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// Notifiers and timers may be dropped from inside their own signal, so they are deleted later,
// once Qt has finished delivering; disabling them first stops any further delivery.
void Retire(QSocketNotifier* notifier) {
    // A direction that was never watched has no notifier.
    if (notifier == nullptr) return;
    notifier->setEnabled(false);
    notifier->deleteLater();
}

void Retire(QTimer* timer) {
    timer->stop();
    timer->deleteLater();
}

}  // namespace

QtEventLoop::~QtEventLoop() {
    // Unwatch erases the entry, so the first one is fetched anew each time round.
    while (!watchers_.empty())
        Unwatch(watchers_.begin()->first);
    while (!timers_.empty())
        CancelTimer(timers_.begin()->first);
}

void QtEventLoop::Watch(int fd, unsigned interest, FdCallback callback) {
    Watcher& watcher = watchers_[fd];
    watcher.interest = interest;
    // A new shared pointer rather than an assignment into the old one: a callback that calls Watch
    // on its own descriptor is still running from the copy Deliver holds.
    watcher.callback = std::make_shared<FdCallback>(std::move(callback));
    if (interest & kReadable) Notifier(fd, QSocketNotifier::Read, kReadable);
    if (interest & kWritable) Notifier(fd, QSocketNotifier::Write, kWritable);
    // Going from both directions to kReadable alone keeps the write notifier but turns it off;
    // left on, it would fire whenever the socket had room.
    if (watcher.readable != nullptr) watcher.readable->setEnabled((interest & kReadable) != 0);
    if (watcher.writable != nullptr) watcher.writable->setEnabled((interest & kWritable) != 0);
}

QSocketNotifier* QtEventLoop::Notifier(int fd, QSocketNotifier::Type type, unsigned bit) {
    Watcher& watcher = watchers_[fd];
    // A reference to the watcher's own pointer, so the notifier made below is stored there and
    // reused by later calls.
    QSocketNotifier*& notifier = bit == kReadable ? watcher.readable : watcher.writable;
    if (notifier == nullptr) {
        notifier = new QSocketNotifier(fd, type);
        QObject::connect(notifier, &QSocketNotifier::activated,
                         [this, fd, bit] { Deliver(fd, bit); });
    }
    return notifier;
}

void QtEventLoop::Unwatch(int fd) {
    const auto it = watchers_.find(fd);
    if (it == watchers_.end()) return;
    Retire(it->second.readable);
    Retire(it->second.writable);
    watchers_.erase(it);
}

void QtEventLoop::Deliver(int fd, unsigned bit) {
    const auto it = watchers_.find(fd);
    if (it == watchers_.end() || (it->second.interest & bit) == 0) return;
    const auto callback = it->second.callback;  // the callback may unwatch its own fd
    (*callback)(bit);
}

EventLoop::TimerId QtEventLoop::AddTimer(std::chrono::milliseconds delay, TimerCallback callback) {
    const TimerId id = nextTimerId_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [this, id] { Fire(id); });
    timers_.emplace(id, PendingTimer{timer, std::move(callback)});
    timer->start(delay);
    return id;
}

void QtEventLoop::CancelTimer(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    Retire(it->second.timer);
    timers_.erase(it);
}

void QtEventLoop::Fire(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Taken out and the entry erased before the call, so the callback can cancel its own id or add
    // timers without destroying itself while it runs.
    const TimerCallback callback = std::move(it->second.callback);
    CancelTimer(id);
    callback();
}

void QtEventLoop::RunOnce() {
    // Sleeps while nothing is pending; one call may deliver several events.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

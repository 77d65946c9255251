/*
 * Retries a close_notify when the socket turns writable; any result but kWantWrite, the timer and
 * a new Take all end in Drop.
 */
#include "net/lingering_close.h"

void LingeringClose::Take(UniqueFd fd, std::unique_ptr<Transport> tls) {
    Drop();
    fd_ = std::move(fd);
    tls_ = std::move(tls);
    loop_.Watch(fd_.Get(), EventLoop::kWritable, [this](unsigned) { TryAgain(); });
    timer_ = loop_.AddTimer(kLimit, [this] {
        timer_ = 0;
        Drop();
    });
}

void LingeringClose::TryAgain() {
    if (tls_->CloseNotify() != Transport::Result::kWantWrite) Drop();
}

void LingeringClose::Drop() {
    if (timer_ != 0) loop_.CancelTimer(timer_);
    timer_ = 0;
    // Unwatched while the descriptor is still open, since its number may be reused once closed.
    if (fd_.Valid()) loop_.Unwatch(fd_.Get());
    tls_.reset();
    fd_.Reset();
}

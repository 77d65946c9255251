#include "net/connector.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "net/port_number.h"

Connector::Connector(EventLoop& loop, HostResolver::LookupFunction lookup, Connected connected,
                     Failed failed)
    : loop_(loop),
      resolver_(loop, std::move(lookup)),
      connected_(std::move(connected)),
      failed_(std::move(failed)) {}

void Connector::Start(const HostText& host, std::int32_t iPort, std::chrono::milliseconds timeout) {
    Cancel();
    host_ = host;
    iPort_ = iPort;
    timeout_ = timeout;
    lookedUpAt_.reset();
    timer_ = loop_.AddTimer(std::chrono::milliseconds(0), [this] {
        timer_ = 0;
        Begin();
    });
}

void Connector::Cancel() {
    resolver_.Cancel();
    CancelTimer();
    if (fd_.Valid()) loop_.Unwatch(fd_.Get());
    fd_.Reset();
    addresses_.clear();
    bResolving_ = false;
}

void Connector::Begin() {
    if (!IsConnectablePort(iPort_)) {
        Fail({SocketFailure::kInvalidPort});
        return;
    }
    lastError_ = 0;
    nextAddress_ = 0;
    if (host_.kind != HostText::kAddress && host_.kind != HostText::kName) {
        Fail({SocketFailure::kLookupFailed, EAI_NONAME});
        return;
    }
    if (!host_.addresses.empty()) {
        UseAddresses(host_.addresses);
        return;
    }
    bResolving_ = true;
    const auto notStarted =
        resolver_.Resolve(host_.sHost, iPort_,
                          [this](HostResolver::Result result) { OnResolved(std::move(result)); });
    if (notStarted) {
        Fail({SocketFailure::kLookupNotStarted, *notStarted});
        return;
    }
    // The system's resolver may wait far longer on a server that never answers, and a lookup may
    // wait its turn behind others: both count against the same time-out.
    timer_ = loop_.AddTimer(timeout_, [this] {
        timer_ = 0;
        resolver_.Cancel();
        Fail({SocketFailure::kLookupTimedOut});
    });
}

void Connector::UseAddresses(const std::vector<SocketAddress>& addresses) {
    bResolving_ = false;
    addresses_.clear();
    for (const SocketAddress& address : addresses)
        addresses_.push_back(address.WithPort(iPort_));
    TryNextAddress();
}

void Connector::OnResolved(HostResolver::Result result) {
    CancelTimer();
    if (!result.addresses.empty()) {
        lookedUpAt_ = std::chrono::steady_clock::now();
        UseAddresses(result.addresses);
    } else if (result.iLookupError == EAI_SYSTEM) {
        Fail({SocketFailure::kSystemError, result.iSystemError});
    } else {
        Fail({SocketFailure::kLookupFailed,
              result.iLookupError != 0 ? result.iLookupError : EAI_NONAME});
    }
}

void Connector::TryNextAddress() {
    while (nextAddress_ < addresses_.size()) {
        const SocketAddress& address = addresses_[nextAddress_++];
        UniqueFd fd(socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.Valid()) {
            lastError_ = errno;
            continue;
        }
        if (connect(fd.Get(), address.Get(), address.length) == 0) {
            addresses_.clear();
            connected_(std::move(fd), 0);
            return;
        }
        // A non-blocking connect that a signal interrupts goes on in the background, just as
        // one in progress does.
        if (errno == EINPROGRESS || errno == EINTR) {
            fd_ = std::move(fd);
            loop_.Watch(fd_.Get(), EventLoop::kWritable, [this](unsigned) { OnConnectReady(); });
            timer_ = loop_.AddTimer(timeout_, [this] {
                timer_ = 0;
                GiveUpOnThisAddress(ETIMEDOUT);
            });
            return;
        }
        lastError_ = errno;
    }
    Fail({SocketFailure::kSystemError, lastError_ != 0 ? lastError_ : EHOSTUNREACH});
}

void Connector::OnConnectReady() {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
    CancelTimer();
    // Only a connection that was made can be reset: the service accepted it and let go before
    // the loop came to look (EPIPE when it closed first).
    if (error == 0 || error == ECONNRESET || error == EPIPE) {
        loop_.Unwatch(fd_.Get());
        addresses_.clear();
        connected_(std::move(fd_), error == 0 ? 0 : ECONNRESET);
        return;
    }
    GiveUpOnThisAddress(error);
}

void Connector::GiveUpOnThisAddress(int error) {
    loop_.Unwatch(fd_.Get());
    fd_.Reset();
    lastError_ = error;
    TryNextAddress();
}

void Connector::CancelTimer() {
    if (timer_ != 0) loop_.CancelTimer(timer_);
    timer_ = 0;
}

void Connector::Fail(SocketFailure failure) {
    bResolving_ = false;
    addresses_.clear();
    failed_(std::move(failure));
}

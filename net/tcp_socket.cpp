#include "net/tcp_socket.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/port_number.h"

namespace {

// One read per readiness event, so that a peer that floods cannot keep the loop from
// delivering anything else.
constexpr std::size_t kReadChunk = 64 * 1024;

// Sent bytes are dropped from the front of the queue only once they are this many, so that a
// slow reader costs an occasional move rather than one per write.
constexpr std::size_t kCompactAfter = 64 * 1024;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

TcpSocket::TcpSocket(EventLoop& loop, SocketEvents& events, HostResolver::LookupFunction lookup)
    : loop_(loop), events_(events), resolver_(loop, std::move(lookup)) {}

TcpSocket::~TcpSocket() {
    Close();
}

void TcpSocket::Connect() {
    Close();
    iBytesSent_ = 0;
    bWithoutCloseNotify_ = false;
    state_ = kStateConnecting;
    // Even an outcome known at once, such as a bad port, is reported from the loop.
    timer_ = loop_.AddTimer(std::chrono::milliseconds(0), [this] {
        timer_ = 0;
        StartConnecting();
    });
}

void TcpSocket::StartConnecting() {
    if (!IsConnectablePort(RemotePort)) {
        Fail({SocketFailure::kInvalidPort});
        return;
    }
    lastError_ = 0;
    nextAddress_ = 0;
    if (RemoteHost.kind != HostText::kAddress && RemoteHost.kind != HostText::kName) {
        Fail({SocketFailure::kLookupFailed, EAI_NONAME});
        return;
    }
    if (!RemoteHost.addresses.empty()) {
        UseAddresses(RemoteHost.addresses);
        return;
    }
    state_ = kStateResolving;
    const auto notStarted =
        resolver_.Resolve(RemoteHost.sHost, RemotePort,
                          [this](HostResolver::Result result) { OnResolved(std::move(result)); });
    if (notStarted) {
        Fail({SocketFailure::kLookupNotStarted, *notStarted});
        return;
    }
    // The system's resolver may wait far longer on a server that never answers, and a lookup may
    // wait its turn behind others: both count against the same time-out.
    timer_ = loop_.AddTimer(kConnectTimeout, [this] {
        timer_ = 0;
        OnLookupTimeout();
    });
}

void TcpSocket::UseAddresses(const std::vector<SocketAddress>& addresses) {
    addresses_.clear();
    for (const SocketAddress& address : addresses)
        addresses_.push_back(address.WithPort(RemotePort));
    TryNextAddress();
}

void TcpSocket::OnResolved(HostResolver::Result result) {
    CancelTimer();
    if (!result.addresses.empty()) {
        UseAddresses(result.addresses);
    } else if (result.iLookupError == EAI_SYSTEM) {
        Fail({SocketFailure::kSystemError, result.iSystemError});
    } else {
        Fail({SocketFailure::kLookupFailed,
              result.iLookupError != 0 ? result.iLookupError : EAI_NONAME});
    }
}

void TcpSocket::OnLookupTimeout() {
    resolver_.Cancel();
    Fail({SocketFailure::kLookupTimedOut});
}

void TcpSocket::TryNextAddress() {
    state_ = kStateConnecting;
    while (nextAddress_ < addresses_.size()) {
        const SocketAddress& address = addresses_[nextAddress_++];
        UniqueFd fd(socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.Valid()) {
            lastError_ = errno;
            continue;
        }
        if (connect(fd.Get(), address.Get(), address.length) == 0) {
            fd_ = std::move(fd);
            OnConnected();
            return;
        }
        // A non-blocking connect that a signal interrupts goes on in the background, just as
        // one in progress does.
        if (errno == EINPROGRESS || errno == EINTR) {
            fd_ = std::move(fd);
            loop_.Watch(fd_.Get(), EventLoop::kWritable, [this](unsigned) { OnConnectReady(); });
            timer_ = loop_.AddTimer(kConnectTimeout, [this] {
                timer_ = 0;
                OnConnectTimeout();
            });
            return;
        }
        lastError_ = errno;
    }
    FailWithError(lastError_ != 0 ? lastError_ : EHOSTUNREACH);
}

void TcpSocket::OnConnectReady() {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
    CancelTimer();
    if (error == 0) {
        OnConnected();
        return;
    }
    // Only a connection that was made can be reset: the service accepted it and let go before
    // the loop came to look (EPIPE when it closed first). What it wrote before it let go is
    // delivered, and then the loss, as for a later reset.
    if (error == ECONNRESET || error == EPIPE) {
        StopWriting(ECONNRESET);
        OnConnected();
        return;
    }
    loop_.Unwatch(fd_.Get());
    fd_.Reset();
    lastError_ = error;
    TryNextAddress();
}

void TcpSocket::OnConnectTimeout() {
    loop_.Unwatch(fd_.Get());
    fd_.Reset();
    lastError_ = ETIMEDOUT;
    TryNextAddress();
}

// The TCP connection is made: with TLS, its handshake comes first.
void TcpSocket::OnConnected() {
    addresses_.clear();
    // What the user sends is one message; holding it back to fill a segment only adds delay.
    const int one = 1;
    setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (Tls.bUse) {
        StartHandshake();
    } else {
        OnReadyToUse();
    }
}

// The handshake's limit counts the loading of the module and the trust files too.
void TcpSocket::StartHandshake() {
    state_ = kStateHandshaking;
    timer_ = loop_.AddTimer(kConnectTimeout, [this] {
        timer_ = 0;
        FailTls({.sWords = "the service did not finish the TLS handshake within " +
                           std::to_string(kConnectTimeout.count() / 1000) + " s"});
    });
    TlsFailure failure;
    tlsStream_ = TlsStream::Start(fd_.Get(), Tls, RemoteHost, failure);
    if (!tlsStream_) {
        CancelTimer();
        if (failure.MemoryRanOut()) {
            FailWithError(ENOMEM);
        } else {
            FailTls(failure);
        }
        return;
    }
    ContinueHandshake();
}

void TcpSocket::ContinueHandshake() {
    switch (tlsStream_->Handshake()) {
        case TlsStream::Result::kDone:
            CancelTimer();
            OnReadyToUse();
            return;
        case TlsStream::Result::kWantRead:
            loop_.Watch(fd_.Get(), EventLoop::kReadable, [this](unsigned) { ContinueHandshake(); });
            return;
        case TlsStream::Result::kWantWrite:
            loop_.Watch(fd_.Get(), EventLoop::kWritable, [this](unsigned) { ContinueHandshake(); });
            return;
        case TlsStream::Result::kNoMemory:
            CancelTimer();
            FailWithError(ENOMEM);
            return;
        default:
            CancelTimer();
            FailTls(tlsStream_->Failure());
            return;
    }
}

bool TcpSocket::CanStartTls() const {
    return state_ == kStateConnected && !tlsStream_ && output_.empty() && !bCompletionDue_ &&
           pendingError_ == 0 && !bInputEnded_ && !bEndOutput_;
}

// The handshake begins from the loop, as every event is reported from it.
bool TcpSocket::StartTls() {
    if (!CanStartTls()) return false;
    state_ = kStateHandshaking;
    bUpgrading_ = true;
    timer_ = loop_.AddTimer(std::chrono::milliseconds(0), [this] {
        timer_ = 0;
        ReceivePlainBeforeTls();
        if (state_ == kStateHandshaking) StartHandshake();
    });
    return true;
}

// A service sends its first record only in answer to the client's: whatever is there before
// the client's goes out is the plain conversation's, such as a go-ahead that came late. Only what
// is there now: a service that floods cannot keep the handshake from starting.
void TcpSocket::ReceivePlainBeforeTls() {
    int iWaiting = 0;
    if (ioctl(fd_.Get(), FIONREAD, &iWaiting) != 0 || iWaiting <= 0) return;
    const std::size_t iHeld = input_.size();
    while (input_.size() - iHeld < static_cast<std::size_t>(iWaiting)) {
        if (ReceiveChunk() <= 0) break;
    }
    if (input_.size() != iHeld) events_.sock_DataArrival(input_.size());
}

// Connected is reported before anything queued meanwhile goes out, so that whoever keeps a
// record has the connection before the bytes that went over it.
void TcpSocket::OnReadyToUse() {
    state_ = kStateConnected;
    bUpgrading_ = false;
    UpdateInterest();
    events_.sock_Connect();
    if (state_ == kStateConnected) FlushOutput(true);
}

// Read, then write: a service that answers and resets while output is still queued has its
// answer read before the write finds the reset. TLS may need the other way round for either (a
// key update): each is tried again when the socket is ready the way it needs.
void TcpSocket::OnReady(unsigned ready) {
    // A send that had all gone out before this turn is over before anything read now arrived,
    // and is said first: an answer to it cannot come before it.
    if (bCompletionDue_ && output_.empty() && pendingError_ == 0) {
        bCompletionDue_ = false;
        UpdateInterest();
        events_.sock_SendComplete();
        if (state_ != kStateConnected) return;
    }
    if ((ready & EventLoop::kReadable) || (bReadWantsWrite_ && (ready & EventLoop::kWritable))) {
        ReceiveAvailable();
        if (state_ != kStateConnected) return;
    }
    if ((ready & EventLoop::kWritable) || (bWriteWantsRead_ && (ready & EventLoop::kReadable))) {
        FlushOutput(true);
    }
}

bool TcpSocket::SendData(std::string bytes) {
    if (state_ != kStateConnected && state_ != kStateConnecting && state_ != kStateResolving &&
        state_ != kStateHandshaking) {
        return false;
    }
    if (output_.empty()) {
        output_ = std::move(bytes);
    } else {
        output_.append(bytes);
    }
    bCompletionDue_ = true;
    // A write error, and the output running dry, found here are reported from the loop, as every
    // event is.
    if (state_ == kStateConnected) FlushOutput(false);
    return true;
}

int TcpSocket::WriteQueued() {
    if (tlsStream_) return WriteSecured();
    while (outputSent_ < output_.size()) {
        const ssize_t sent = send(fd_.Get(), output_.data() + outputSent_,
                                  output_.size() - outputSent_, MSG_NOSIGNAL);
        if (sent >= 0) {
            outputSent_ += static_cast<std::size_t>(sent);
            iBytesSent_ += static_cast<std::size_t>(sent);
        } else if (errno != EINTR) {
            return WouldBlock(errno) ? 0 : errno;
        }
    }
    output_.clear();
    outputSent_ = 0;
    if (bEndOutput_) EndSending();
    return 0;
}

// The end of the sending side, behind everything queued. With TLS, close_notify goes first, when
// the socket can take it, and only then the FIN: a FIN ahead of it would be a close without
// close_notify to the service.
void TcpSocket::EndSending() {
    if (bSendingEnded_) return;
    bCloseNotifyWaits_ = tlsStream_ && tlsStream_->CloseNotify() == TlsStream::Result::kWantWrite;
    if (bCloseNotifyWaits_) return;
    bSendingEnded_ = true;
    shutdown(fd_.Get(), SHUT_WR);
}

void TcpSocket::FlushOutput(bool bFromLoop) {
    const std::size_t iSentBefore = iBytesSent_;
    if (const int error = pendingError_ != 0 ? pendingError_ : WriteQueued(); error != 0) {
        StopWriting(error);
    } else if (outputSent_ >= kCompactAfter) {
        output_.erase(0, outputSent_);
        outputSent_ = 0;
    }
    UpdateInterest();
    if (!bFromLoop) return;
    if (iBytesSent_ != iSentBefore) {
        events_.sock_SendProgress();
        if (state_ != kStateConnected) return;
    }
    // With the reading over, nothing else would ever report the failure.
    if (bInputEnded_ && pendingError_ != 0) {
        FailWithError(pendingError_);
        return;
    }
    if (bCompletionDue_ && output_.empty() && pendingError_ == 0) {
        bCompletionDue_ = false;
        UpdateInterest();
        events_.sock_SendComplete();
    }
    ReportCloseOnceDrained();
}

// The first error is the one to report: a retry after a reset only finds "Broken pipe". What the
// service sent before it is delivered first, and then the failure.
void TcpSocket::StopWriting(int error) {
    const bool bFirst = pendingError_ == 0;
    if (bFirst) pendingError_ = error;
    iUnsentDropped_ += output_.size() - outputSent_;
    output_.clear();
    outputSent_ = 0;
    if (bFirst && state_ == kStateConnected && timer_ == 0) {
        timer_ = loop_.AddTimer(std::chrono::milliseconds(0), [this] {
            timer_ = 0;
            ReportWriteFailure();
        });
    }
}

// A reset leaves the socket readable, and the reading would end it; a write that fails on a
// socket that still reads (ENOBUFS, EPIPE with the service still there) does not, and nothing
// would ever report it. So what is waiting now is read, and then the failure is reported: only
// what is there now, so that a service that floods cannot hold the report back.
void TcpSocket::ReportWriteFailure() {
    int iWaiting = 0;
    if (ioctl(fd_.Get(), FIONREAD, &iWaiting) != 0) iWaiting = 0;
    for (std::size_t iReads = static_cast<std::size_t>(iWaiting) / kReadChunk + 1;
         iReads > 0 && state_ == kStateConnected; --iReads) {
        ReceiveAvailable();
    }
    if (state_ == kStateConnected) FailWithError(pendingError_);
}

// Reads one chunk into the input, straight into its room, which is not filled first: a short reply
// touches no more of it than it takes. Returns what recv returned, with errno kept for a failure.
ssize_t TcpSocket::ReceiveChunk() {
    const std::size_t held = input_.size();
    ssize_t received;
    int error = 0;
    input_.resize_and_overwrite(held + kReadChunk, [&](char* bytes, std::size_t) {
        do {
            received = recv(fd_.Get(), bytes + held, kReadChunk, 0);
        } while (received < 0 && errno == EINTR);
        error = errno;
        return held + static_cast<std::size_t>(received > 0 ? received : 0);
    });
    errno = error;
    return received;
}

// What TLS has written, as much of the queue as it takes; an errno value when it failed.
int TcpSocket::WriteSecured() {
    bWriteWantsRead_ = false;
    while (outputSent_ < output_.size()) {
        std::size_t iWritten = 0;
        const TlsStream::Result result =
            tlsStream_->Write(std::string_view(output_).substr(outputSent_), iWritten);
        outputSent_ += iWritten;
        iBytesSent_ += iWritten;
        if (result == TlsStream::Result::kDone) continue;
        if (result == TlsStream::Result::kWantWrite) return 0;
        if (result == TlsStream::Result::kWantRead) {
            bWriteWantsRead_ = true;
            return 0;
        }
        TlsFailure failure = tlsStream_->Failure();
        if (failure.iSystemError != 0) return failure.iSystemError;
        pendingTlsFailure_ = std::move(failure);
        return EPROTO;
    }
    output_.clear();
    outputSent_ = 0;
    if (bEndOutput_) EndSending();
    return 0;
}

// Everything TLS has, up to a chunk, so that a block means what it means without TLS. A close
// without close_notify is a close, once all that came before it is delivered, and is said to be.
void TcpSocket::ReceiveSecured() {
    bReadWantsWrite_ = false;
    TlsStream::Result result = tlsStream_->Read(input_, kReadChunk);
    if (result == TlsStream::Result::kDone) {
        events_.sock_DataArrival(input_.size());
        // An end that came behind the data is acted on now: the socket need not become readable
        // again to tell it.
        if (state_ != kStateConnected || !tlsStream_->EndAfterData()) return;
        result = *tlsStream_->EndAfterData();
    }
    switch (result) {
        case TlsStream::Result::kDone:
        case TlsStream::Result::kWantRead:
            return;
        case TlsStream::Result::kWantWrite:
            bReadWantsWrite_ = true;
            UpdateInterest();
            return;
        case TlsStream::Result::kEndedWithoutCloseNotify:
            bWithoutCloseNotify_ = true;
            [[fallthrough]];
        case TlsStream::Result::kClosed:
            if (pendingError_ != 0) {
                FailWithError(pendingError_);
            } else {
                EndOfInput();
            }
            return;
        case TlsStream::Result::kFailed:
        case TlsStream::Result::kNoMemory:
            if (const TlsFailure failure = tlsStream_->Failure(); failure.iSystemError != 0) {
                FailWithError(failure.iSystemError);
            } else {
                FailTls(failure);
            }
            return;
    }
}

void TcpSocket::ReceiveAvailable() {
    if (tlsStream_) {
        ReceiveSecured();
        return;
    }
    const ssize_t received = ReceiveChunk();
    const int error = errno;
    if (received > 0) {
        events_.sock_DataArrival(input_.size());
    } else if (received == 0 && pendingError_ != 0) {
        FailWithError(pendingError_);
    } else if (received == 0) {
        EndOfInput();
    } else if (!WouldBlock(error)) {
        FailWithError(error);
    }
}

// A service that closes its sending side may still be reading: a request it answers at the end of
// its input, or one it takes in while it has nothing more to say, goes out whole before the close.
void TcpSocket::EndOfInput() {
    bInputEnded_ = true;
    UpdateInterest();
    ReportCloseOnceDrained();
}

void TcpSocket::ReportCloseOnceDrained() {
    if (!bInputEnded_ || state_ != kStateConnected || !output_.empty() || bCompletionDue_ ||
        bMoreToSend_) {
        return;
    }
    state_ = kStateClosing;
    loop_.Unwatch(fd_.Get());
    events_.sock_Close();
}

void TcpSocket::UpdateInterest() {
    // Writable also when the output has run dry but the loop has yet to say so, and, once the
    // reading is over, when a write has failed: a failed socket is always writable, so the loop
    // comes back at once to report it.
    const bool bWrite = (pendingError_ == 0 ? !output_.empty() || bCompletionDue_ : bInputEnded_) ||
                        bReadWantsWrite_ || bCloseNotifyWaits_;
    const unsigned interest =
        (bInputEnded_ ? 0u : EventLoop::kReadable) | (bWrite ? EventLoop::kWritable : 0u);
    loop_.Watch(fd_.Get(), interest, [this](unsigned ready) { OnReady(ready); });
}

std::size_t TcpSocket::BytesInTheSystem() const {
    int iQueued = 0;
    if (!fd_.Valid() || ioctl(fd_.Get(), SIOCOUTQ, &iQueued) != 0 || iQueued < 0) return 0;
    return static_cast<std::size_t>(iQueued);
}

std::string TcpSocket::GetData() {
    return std::exchange(input_, {});
}

void TcpSocket::Close() {
    resolver_.Cancel();
    CancelTimer();
    if (fd_.Valid()) loop_.Unwatch(fd_.Get());
    // The service is told that nothing more comes; when the socket cannot take that now, it is
    // told as soon as it can, apart from this socket, which is closed for whoever closed it.
    if (tlsStream_ && tlsStream_->CloseNotify() == TlsStream::Result::kWantWrite) {
        lingering_.Take(std::move(fd_), std::move(tlsStream_));
    }
    tlsStream_.reset();
    fd_.Reset();
    addresses_.clear();
    input_.clear();
    // Output the kernel has not taken yet is discarded: Close is immediate, and whoever closes
    // has given up on the connection.
    output_.clear();
    outputSent_ = 0;
    bCompletionDue_ = false;
    iUnsentDropped_ = 0;
    pendingError_ = 0;
    bInputEnded_ = false;
    bEndOutput_ = false;
    bMoreToSend_ = false;
    bReadWantsWrite_ = false;
    bWriteWantsRead_ = false;
    bCloseNotifyWaits_ = false;
    bSendingEnded_ = false;
    pendingTlsFailure_.reset();
    bUpgrading_ = false;
    state_ = kStateClosed;
}

void TcpSocket::EndSendingOnceSent() {
    bEndOutput_ = true;
    if (state_ != kStateConnected || !output_.empty()) return;
    EndSending();
    UpdateInterest();
}

void TcpSocket::FailWithError(int error) {
    if (pendingTlsFailure_) {
        FailTls(*pendingTlsFailure_);
        return;
    }
    Fail({SocketFailure::kSystemError, pendingError_ != 0 ? pendingError_ : error});
}

void TcpSocket::FailTls(const TlsFailure& failure) {
    Fail({.kind = SocketFailure::kTlsFailed,
          .sTls = failure.sWords,
          .bCertificateRefused = failure.bCertificateRefused});
}

void TcpSocket::Fail(SocketFailure failure) {
    failure.bWasConnected = state_ == kStateConnected || state_ == kStateClosing || bUpgrading_;
    failure.iUnsent = iUnsentDropped_ + output_.size() - outputSent_;
    Close();
    state_ = kStateError;
    events_.sock_Error(failure);
}

void TcpSocket::CancelTimer() {
    if (timer_ != 0) loop_.CancelTimer(timer_);
    timer_ = 0;
}

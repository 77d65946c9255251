#include "net/tcp_socket.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

// One read per readiness event, so that a peer that floods cannot keep the loop from
// delivering anything else.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

TcpSocket::TcpSocket(EventLoop& loop, SocketEvents& events, HostResolver::LookupFunction lookup)
    : loop_(loop),
      events_(events),
      connector_(
          loop, lookup,
          [this](UniqueFd fd, int iResetError) { OnConnected(std::move(fd), iResetError); },
          [this](SocketFailure failure) {
              if (Proxy) {
                  ProxyFailed(std::move(failure));
              } else {
                  Fail(std::move(failure));
              }
          }),
      tunnel_(loop, lookup) {}

TcpSocket::~TcpSocket() {
    Close();
}

void TcpSocket::Connect() {
    Close();
    iBytesSent_ = 0;
    bWithoutCloseNotify_ = false;
    connectedAt_.reset();
    securedAt_.reset();
    state_ = kStateConnecting;
    if (Proxy) {
        connector_.Start(Proxy->host, Proxy->iPort, ConnectTimeout);
    } else {
        connector_.Start(RemoteHost, RemotePort, ConnectTimeout);
    }
}

// The proxy could not be reached: said as the proxy's, not as the service's.
void TcpSocket::ProxyFailed(SocketFailure failure) {
    if (failure.kind == SocketFailure::kProxyFailed) {
        Fail(std::move(failure));
        return;
    }
    Fail({.kind = SocketFailure::kProxyFailed,
          .iError = failure.iError,
          .sProxyWhere = Proxy->Where(),
          .iProxyTrouble = SocketFailure::kProxyUnreachable,
          .iProxyCode = failure.kind});
}

// The TCP connection is made: with TLS, its handshake comes first. One the service reset before
// the loop came to look has what it wrote before it let go delivered, then the loss, as for a
// later reset.
void TcpSocket::OnConnected(UniqueFd fd, int iResetError) {
    connectedAt_ = std::chrono::steady_clock::now();
    open_.fd = std::move(fd);
    open_.transport = PlainTransport(open_.fd.Get());
    // What the user sends is one message; holding it back to fill a segment only adds delay.
    const int one = 1;
    setsockopt(open_.fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (Proxy) {
        // A proxy that let go at once is said as one that closed before it answered.
        tunnel_.Start(
            open_.fd.Get(), *Proxy, RemoteHost, RemotePort, ConnectTimeout,
            [this] { OnTunnelled(); },
            [this](SocketFailure failure) { ProxyFailed(std::move(failure)); });
        return;
    }
    if (iResetError != 0) StopWriting(iResetError);
    OnTunnelled();
}

// The connection leads to the service: with TLS, its handshake comes first.
void TcpSocket::OnTunnelled() {
    if (Tls.bUse) {
        StartHandshake();
    } else {
        OnReadyToUse();
    }
}

// The handshake's limit counts the loading of the module and the trust files too.
void TcpSocket::StartHandshake() {
    state_ = kStateHandshaking;
    timer_ = loop_.AddTimer(ConnectTimeout, [this] {
        timer_ = 0;
        Fail({.kind = SocketFailure::kTlsFailed, .iHandshakeLimitMs = ConnectTimeout.count()});
    });
    TlsFailure failure;
    std::unique_ptr<TlsSession> session =
        TlsSession::Start(open_.fd.Get(), Tls, RemoteHost, failure);
    if (!session) {
        CancelTimer();
        if (failure.MemoryRanOut()) {
            FailWithError(ENOMEM);
        } else {
            FailTls(failure);
        }
        return;
    }
    open_.transport = TlsTransport(std::move(session));
    ContinueHandshake();
}

void TcpSocket::ContinueHandshake() {
    switch (open_.transport->Handshake()) {
        case Transport::Result::kDone:
            CancelTimer();
            securedAt_ = std::chrono::steady_clock::now();
            OnReadyToUse();
            return;
        case Transport::Result::kWantRead:
            loop_.Watch(open_.fd.Get(), EventLoop::kReadable,
                        [this](unsigned) { ContinueHandshake(); });
            return;
        case Transport::Result::kWantWrite:
            loop_.Watch(open_.fd.Get(), EventLoop::kWritable,
                        [this](unsigned) { ContinueHandshake(); });
            return;
        default:
            CancelTimer();
            if (const TlsFailure failure = open_.transport->Failure(); failure.MemoryRanOut()) {
                FailWithError(ENOMEM);
            } else {
                FailTls(failure);
            }
            return;
    }
}

bool TcpSocket::CanStartTls() const {
    return state_ == kStateConnected && Secured() == nullptr && open_.output.Empty() &&
           !open_.bCompletionDue && open_.pendingError == 0 && !open_.bInputEnded &&
           !open_.bEndOutput;
}

// The handshake begins from the loop, as every event is reported from it.
bool TcpSocket::StartTls() {
    if (!CanStartTls()) return false;
    state_ = kStateHandshaking;
    open_.bUpgrading = true;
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
    const std::size_t iWaiting = BytesToRead();
    const std::size_t iHeld = open_.input.size();
    while (open_.input.size() - iHeld < iWaiting) {
        if (open_.transport->Read(open_.input, kReadChunk) != Transport::Result::kDone) break;
    }
    if (open_.input.size() != iHeld) events_.sock_DataArrival(open_.input.size());
}

// Connected is reported before anything queued meanwhile goes out, so that whoever keeps a
// record has the connection before the bytes that went over it.
void TcpSocket::OnReadyToUse() {
    state_ = kStateConnected;
    open_.bUpgrading = false;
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
    if (OutputDrainedUnsaid()) {
        open_.bCompletionDue = false;
        UpdateInterest();
        events_.sock_SendComplete();
        if (state_ != kStateConnected) return;
    }
    const bool bReadable = ready & EventLoop::kReadable;
    const bool bWritable = ready & EventLoop::kWritable;
    if (bReadable || ((open_.ioNeed & kReadNeedsWritable) && bWritable)) {
        ReceiveAvailable();
        if (state_ != kStateConnected) return;
    }
    if (bWritable || ((open_.ioNeed & kWriteNeedsReadable) && bReadable)) FlushOutput(true);
}

bool TcpSocket::SendData(std::string bytes) {
    if (state_ != kStateConnected && state_ != kStateConnecting && state_ != kStateHandshaking) {
        return false;
    }
    open_.output.Append(std::move(bytes));
    open_.bCompletionDue = true;
    // A write error, and the output running dry, found here are reported from the loop, as every
    // event is.
    if (state_ == kStateConnected) FlushOutput(false);
    return true;
}

// As much of the queue as the transport takes; an errno value when it failed.
int TcpSocket::WriteQueued() {
    open_.ioNeed &= ~kWriteNeedsReadable;
    while (!open_.output.Empty()) {
        std::size_t iWritten = 0;
        const Transport::Result result = open_.transport->Write(open_.output.Unsent(), iWritten);
        open_.output.Sent(iWritten);
        iBytesSent_ += iWritten;
        if (result == Transport::Result::kDone) continue;
        if (result == Transport::Result::kWantWrite) return 0;
        if (result == Transport::Result::kWantRead) {
            open_.ioNeed |= kWriteNeedsReadable;
            return 0;
        }
        TlsFailure failure = open_.transport->Failure();
        if (failure.iSystemError != 0) return failure.iSystemError;
        open_.pendingTlsFailure = std::move(failure);
        return EPROTO;
    }
    if (open_.bEndOutput) EndSending();
    return 0;
}

// The end of the sending side, behind everything queued. With TLS, close_notify goes first, when
// the socket can take it, and only then the FIN: a FIN ahead of it would be a close without
// close_notify to the service.
void TcpSocket::EndSending() {
    if (open_.bSendingEnded) return;
    open_.bCloseNotifyWaits = open_.transport->CloseNotify() == Transport::Result::kWantWrite;
    if (open_.bCloseNotifyWaits) return;
    open_.bSendingEnded = true;
    shutdown(open_.fd.Get(), SHUT_WR);
}

void TcpSocket::FlushOutput(bool bFromLoop) {
    const std::size_t iSentBefore = iBytesSent_;
    if (const int error = open_.pendingError != 0 ? open_.pendingError : WriteQueued();
        error != 0) {
        StopWriting(error);
    } else {
        open_.output.Compact();
    }
    UpdateInterest();
    if (!bFromLoop) return;
    if (iBytesSent_ != iSentBefore) {
        events_.sock_SendProgress();
        if (state_ != kStateConnected) return;
    }
    // With the reading over, nothing else would ever report the failure.
    if (open_.bInputEnded && open_.pendingError != 0) {
        FailWithError(open_.pendingError);
        return;
    }
    if (OutputDrainedUnsaid()) {
        open_.bCompletionDue = false;
        UpdateInterest();
        events_.sock_SendComplete();
    }
    ReportCloseOnceDrained();
}

bool TcpSocket::OutputDrainedUnsaid() const {
    return open_.bCompletionDue && open_.output.Empty() && open_.pendingError == 0;
}

// The first error is the one to report: a retry after a reset only finds "Broken pipe". What the
// service sent before it is delivered first, and then the failure.
void TcpSocket::StopWriting(int error) {
    const bool bFirst = open_.pendingError == 0;
    if (bFirst) open_.pendingError = error;
    open_.iUnsentDropped += open_.output.Drop();
    if (bFirst && state_ == kStateConnected && timer_ == 0) {
        timer_ = loop_.AddTimer(std::chrono::milliseconds(0), [this] {
            timer_ = 0;
            ReportWriteFailure();
        });
    }
}

// What the system holds received and not yet read.
std::size_t TcpSocket::BytesToRead() const {
    int iWaiting = 0;
    if (ioctl(open_.fd.Get(), FIONREAD, &iWaiting) != 0 || iWaiting < 0) return 0;
    return static_cast<std::size_t>(iWaiting);
}

// A reset leaves the socket readable, and the reading would end it; a write that fails on a
// socket that still reads (ENOBUFS, EPIPE with the service still there) does not, and nothing
// would ever report it. So what is waiting now is read, and then the failure is reported: only
// what is there now, so that a service that floods cannot hold the report back.
void TcpSocket::ReportWriteFailure() {
    for (std::size_t iReads = BytesToRead() / kReadChunk + 1;
         iReads > 0 && state_ == kStateConnected; --iReads) {
        ReceiveAvailable();
    }
    if (state_ == kStateConnected) FailWithError(open_.pendingError);
}

// Up to a chunk, so that a block means what it means with TLS or without. A close without
// close_notify is a close, once all that came before it is delivered, and is said to be.
void TcpSocket::ReceiveAvailable() {
    open_.ioNeed &= ~kReadNeedsWritable;
    Transport::Result result = open_.transport->Read(open_.input, kReadChunk);
    if (result == Transport::Result::kDone) {
        events_.sock_DataArrival(open_.input.size());
        // An end that came behind the data is acted on now: the socket need not become readable
        // again to tell it.
        if (state_ != kStateConnected || !open_.transport->EndBehindData()) return;
        result = *open_.transport->EndBehindData();
    }
    switch (result) {
        case Transport::Result::kDone:
        case Transport::Result::kWantRead:
            return;
        case Transport::Result::kWantWrite:
            open_.ioNeed |= kReadNeedsWritable;
            UpdateInterest();
            return;
        case Transport::Result::kEndedWithoutCloseNotify:
            bWithoutCloseNotify_ = true;
            [[fallthrough]];
        case Transport::Result::kClosed:
            if (open_.pendingError != 0) {
                FailWithError(open_.pendingError);
            } else {
                EndOfInput();
            }
            return;
        case Transport::Result::kFailed:
            if (const TlsFailure failure = open_.transport->Failure(); failure.iSystemError != 0) {
                FailWithError(failure.iSystemError);
            } else {
                FailTls(failure);
            }
            return;
    }
}

// A service that closes its sending side may still be reading: a request it answers at the end of
// its input, or one it takes in while it has nothing more to say, goes out whole before the close.
void TcpSocket::EndOfInput() {
    open_.bInputEnded = true;
    UpdateInterest();
    ReportCloseOnceDrained();
}

void TcpSocket::ReportCloseOnceDrained() {
    if (!open_.bInputEnded || state_ != kStateConnected || !open_.output.Empty() ||
        open_.bCompletionDue || open_.bMoreToSend) {
        return;
    }
    state_ = kStatePeerClosed;
    loop_.Unwatch(open_.fd.Get());
    events_.sock_Close();
}

void TcpSocket::UpdateInterest() {
    // Writable also when the output has run dry but the loop has yet to say so, and, once the
    // reading is over, when a write has failed: a failed socket is always writable, so the loop
    // comes back at once to report it.
    const bool bWrite = (open_.pendingError == 0 ? !open_.output.Empty() || open_.bCompletionDue
                                                 : open_.bInputEnded) ||
                        (open_.ioNeed & kReadNeedsWritable) || open_.bCloseNotifyWaits;
    const unsigned interest =
        (open_.bInputEnded ? 0u : EventLoop::kReadable) | (bWrite ? EventLoop::kWritable : 0u);
    loop_.Watch(open_.fd.Get(), interest, [this](unsigned ready) { OnReady(ready); });
}

std::size_t TcpSocket::BytesInTheSystem() const {
    int iQueued = 0;
    if (!open_.fd.Valid() || ioctl(open_.fd.Get(), SIOCOUTQ, &iQueued) != 0 || iQueued < 0) {
        return 0;
    }
    return static_cast<std::size_t>(iQueued);
}

std::string TcpSocket::GetData() {
    return std::exchange(open_.input, {});
}

// Output the kernel has not taken yet is discarded: Close is immediate, and whoever closes has
// given up on the connection.
void TcpSocket::Close() {
    connector_.Cancel();
    tunnel_.Cancel();
    CancelTimer();
    if (open_.fd.Valid()) loop_.Unwatch(open_.fd.Get());
    // The service is told that nothing more comes; when the socket cannot take that now, it is
    // told as soon as it can, apart from this socket, which is closed for whoever closed it.
    if (open_.transport && open_.transport->CloseNotify() == Transport::Result::kWantWrite) {
        lingering_.Take(std::move(open_.fd), std::move(open_.transport));
    }
    open_ = {};
    state_ = kStateClosed;
}

void TcpSocket::EndSendingOnceSent() {
    open_.bEndOutput = true;
    if (state_ != kStateConnected || !open_.output.Empty()) return;
    EndSending();
    UpdateInterest();
}

void TcpSocket::FailWithError(int error) {
    if (open_.pendingTlsFailure) {
        FailTls(*open_.pendingTlsFailure);
        return;
    }
    Fail({SocketFailure::kSystemError, open_.pendingError != 0 ? open_.pendingError : error});
}

// What the service sent is kept with the failure, so that whoever reports it can show why.
void TcpSocket::FailTls(const TlsFailure& failure) {
    SocketFailure said{.kind = SocketFailure::kTlsFailed,
                       .sTls = failure.sWords,
                       .bCertificateRefused = failure.bCertificateRefused,
                       .bPlainAnswer = failure.bPlainAnswer,
                       .iRefusedFor = failure.iRefusedFor};
    if (const TlsSession* session = Secured()) {
        said.sChain = session->Chain();
        if (!said.sChain.empty()) said.sChainPem = session->ChainPem();
    }
    Fail(std::move(said));
}

void TcpSocket::Fail(SocketFailure failure) {
    failure.bWasConnected =
        state_ == kStateConnected || state_ == kStatePeerClosed || open_.bUpgrading;
    failure.iUnsent = open_.iUnsentDropped + open_.output.Waiting();
    Close();
    state_ = kStateError;
    events_.sock_Error(failure);
}

void TcpSocket::CancelTimer() {
    if (timer_ != 0) loop_.CancelTimer(timer_);
    timer_ = 0;
}

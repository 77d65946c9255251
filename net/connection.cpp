#include "net/connection.h"

namespace {

// Batch mode has no view: every report goes nowhere.
class NoView final : public ConnectionView {
  public:
    bool ShowsText() const override { return false; }
    void ConnectionOpened() override {}
    void ConnectionMade(const TlsSession*) override {}
    void BlockReceived(std::string_view, std::u16string_view) override {}
    void UnfinishedCharacter(std::u16string_view) override {}
    void ConnectionEnded() override {}
    void ConnectionFailed(const SocketFailure&) override {}
    void ConnectionClosedByHost(bool) override {}
    void SendProgress() override {}
    void SendComplete() override {}
};

NoView noView;

}  // namespace

Connection::Connection(EventLoop& loop, ConnectionView* view, HostResolver::LookupFunction lookup)
    : sock(loop, *this, std::move(lookup)), view_(view != nullptr ? view : &noView) {}

void Connection::Open(const HostText& host, std::int32_t iPort, const TlsOptions& tls) {
    bMade_ = false;
    sock.RemoteHost = host;
    sock.RemotePort = iPort;
    sock.Tls = tls;
    sock.Connect();
    runState.bConnected = true;
    view_->ConnectionOpened();
}

bool Connection::StartTls(const TlsOptions& tls) {
    if (!sock.CanStartTls()) return false;
    sock.Tls = tls;
    sock.Tls.bUse = true;
    return sock.StartTls();
}

void Connection::Close() {
    sock.Close();
    MarkDisconnected();
}

// Made again when StartTls has secured it: a character the plain bytes left unfinished ends with
// them, so that nobody on the path before the handshake shapes the first text that came over TLS.
void Connection::sock_Connect() {
    if (bMade_) FinishPlainText();
    bMade_ = true;
    view_->ConnectionMade(sock.Secured());
}

void Connection::sock_DataArrival(std::size_t) {
    runState.bReplyReceived = true;
    const std::string bytes = sock.GetData();
    view_->BlockReceived(bytes, view_->ShowsText() ? replyDecoder_.Decode(bytes) : u"");
}

void Connection::sock_Close() {
    if (sock.State() != kStateClosed) sock.Close();
    MarkDisconnected();
    view_->ConnectionClosedByHost(sock.EndedWithoutCloseNotify());
}

void Connection::sock_SendProgress() {
    view_->SendProgress();
}

void Connection::sock_SendComplete() {
    view_->SendComplete();
}

void Connection::sock_Error(const SocketFailure& failure) {
    MarkDisconnected();
    view_->ConnectionFailed(failure);
}

void Connection::FinishPlainText() {
    if (const std::u16string sRest = replyDecoder_.Finish(); !sRest.empty()) {
        view_->UnfinishedCharacter(sRest);
    }
}

// Bytes held for a split character belong to the connection that has ended.
void Connection::MarkDisconnected() {
    FinishPlainText();
    runState.bConnected = false;
    view_->ConnectionEnded();
}

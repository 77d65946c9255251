#include "net/connection.h"

#include "codec/utf8.h"

namespace {

constexpr std::u16string_view kConnectCaption = u"Connect";
constexpr std::u16string_view kDisconnectCaption = u"Disconnect";

std::u16string HostAndPort(const std::string& sHost, std::int32_t iPort) {
    const bool bIpv6 = sHost.find(':') != std::string::npos;
    const std::string sJoined = (bIpv6 ? "[" + sHost + "]" : sHost) + ":" + std::to_string(iPort);
    return UTF8_Decode(sJoined);
}

}  // namespace

Connection::Connection(EventLoop& loop, ConnectionView* view)
    : sock(loop, *this), loop_(loop), view_(view) {}

void Connection::Open(const std::string& sHost, std::int32_t iPort) {
    replyDecoder_.Reset();
    sock.RemoteHost = sHost;
    sock.RemotePort = iPort;
    sock.Connect();
    runState.bConnected = true;
    ShowCaption(kDisconnectCaption);
}

void Connection::Shutdown() {
    sock.Close();
    MarkDisconnected();
    WaitUntilClosed();
}

void Connection::sock_DataArrival(std::size_t) {
    runState.bReplyReceived = true;
    ShowResult(u"");
    ShowResult(replyDecoder_.Decode(sock.GetData()));
}

void Connection::sock_Close() {
    if (sock.State() != kStateClosed) sock.Close();
    MarkDisconnected();
    WaitUntilClosed();
}

void Connection::sock_Error(const SocketFailure& failure) {
    MarkDisconnected();
    const std::u16string sWhere = HostAndPort(sock.RemoteHost, sock.RemotePort);
    const std::u16string sWhat = failure.bWasConnected ? u"Connection to " + sWhere + u" lost: "
                                                       : u"Could not connect to " + sWhere + u": ";
    ShowResult(sWhat + UTF8_Decode(failure.sReason));
}

// Bytes held for a split character belong to the connection that has ended.
void Connection::MarkDisconnected() {
    replyDecoder_.Reset();
    runState.bConnected = false;
    ShowCaption(kConnectCaption);
}

void Connection::ShowResult(std::u16string_view sText) {
    if (view_ != nullptr) view_->SetResultText(sText);
}

void Connection::ShowCaption(std::u16string_view sCaption) {
    if (view_ != nullptr) view_->SetConnectCaption(sCaption);
}

void Connection::WaitUntilClosed() {
    while (sock.State() != kStateClosed)
        loop_.RunOnce();
}

#include "net/connection.h"

#include <cctype>

#include "codec/utf8.h"

namespace {

constexpr std::u16string_view kConnectCaption = u"Connect";
constexpr std::u16string_view kDisconnectCaption = u"Disconnect";

// An IPv6 address written without the brackets that set it apart from a port.
bool IsBareIpv6Address(const std::string& sHost) {
    const auto address = ParseNumericAddress(sHost, 0);
    return address && address->Family() == AF_INET6 && sHost.front() != '[';
}

bool HasSpaceAtAnEnd(const std::string& sHost) {
    return !sHost.empty() && (std::isspace(static_cast<unsigned char>(sHost.front())) ||
                              std::isspace(static_cast<unsigned char>(sHost.back())));
}

// The host as the user typed it, told apart from the port: an IPv6 literal in brackets, a text
// with a stray space at an end in quotes so that the space shows, anything else as it is.
std::u16string HostAndPort(const std::string& sHost, std::int32_t iPort) {
    std::string sShown = sHost;
    if (IsBareIpv6Address(sHost)) {
        sShown = "[" + sHost + "]";
    } else if (HasSpaceAtAnEnd(sHost)) {
        sShown = "\"" + sHost + "\"";
    }
    return UTF8_Decode(sShown + ":" + std::to_string(iPort));
}

}  // namespace

Connection::Connection(EventLoop& loop, ConnectionView* view, HostResolver::LookupFunction lookup)
    : sock(loop, *this, std::move(lookup)), loop_(loop), view_(view) {}

void Connection::Open(const std::string& sHost, std::int32_t iPort) {
    replyDecoder_.Reset();
    bMade_ = false;
    sock.RemoteHost = sHost;
    sock.RemotePort = iPort;
    sock.Connect();
    runState.bConnected = true;
    ShowCaption(kDisconnectCaption);
    if (view_ != nullptr) view_->ShowNotice(u"Connecting to " + Where() + u"\u2026");
}

void Connection::Shutdown() {
    sock.Close();
    MarkDisconnected();
    WaitUntilClosed();
}

void Connection::sock_Connect() {
    bMade_ = true;
    if (view_ != nullptr) view_->UpdateNotice(u"Connected to " + Where());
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

// What failed on the first line and why on the second, so that neither is cut off at the box's
// width.
void Connection::sock_Error(const SocketFailure& failure) {
    MarkDisconnected();
    if (view_ == nullptr) return;
    const std::u16string sWhat = failure.bWasConnected ? u"Connection to " + Where() + u" lost"
                                                       : u"Could not connect to " + Where();
    view_->ShowNotice(sWhat + u"\n" + UTF8_Decode(failure.sReason));
}

// Bytes held for a split character belong to the connection that has ended, and so does a
// notice that it is being made or has been made.
void Connection::MarkDisconnected() {
    replyDecoder_.Reset();
    runState.bConnected = false;
    ShowCaption(kConnectCaption);
    if (view_ != nullptr) view_->UpdateNotice(u"");
}

std::u16string Connection::Where() const {
    return HostAndPort(sock.RemoteHost, sock.RemotePort);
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

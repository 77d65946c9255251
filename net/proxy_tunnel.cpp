#include "net/proxy_tunnel.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/escapes.h"

namespace {

// Far more than any proxy's answer: a SOCKS5 one is at most 262 bytes, and an HTTP head this
// long is no proxy's.
constexpr std::size_t kMostAnswerBytes = 16 * 1024;

constexpr char kSocksVersion = 5;
constexpr char kNoAuthentication = 0;
constexpr unsigned char kNoMethodAcceptable = 0xFF;
constexpr char kConnect = 1;
constexpr char kIpv4 = 1;
constexpr char kDomainName = 3;
constexpr char kIpv6 = 4;

std::string PortBytes(std::int32_t iPort) {
    return {static_cast<char>((iPort >> 8) & 0xFF), static_cast<char>(iPort & 0xFF)};
}

// The address as SOCKS5 carries it: its type, then its bytes.
std::string AddressBytes(const SocketAddress& address) {
    if (address.Family() == AF_INET6) {
        const auto* const six = reinterpret_cast<const sockaddr_in6*>(address.Get());
        return kIpv6 + std::string(reinterpret_cast<const char*>(&six->sin6_addr), 16);
    }
    const auto* const four = reinterpret_cast<const sockaddr_in*>(address.Get());
    return kIpv4 + std::string(reinterpret_cast<const char*>(&four->sin_addr), 4);
}

// A SOCKS5 reply's length, from its address type on: 0 while its type is not yet known.
long SocksReplyLength(const std::string& reply) {
    constexpr long kHead = 4;
    constexpr long kPort = 2;
    if (reply.size() < 5) return 5;
    switch (reply[3]) {
        case kIpv4:
            return kHead + 4 + kPort;
        case kIpv6:
            return kHead + 16 + kPort;
        case kDomainName:
            return kHead + 1 + static_cast<unsigned char>(reply[4]) + kPort;
        default:
            return -1;
    }
}

// "HTTP/1.1 200 Connection established": its status, or 0 when it is no status line.
int HttpStatus(const std::string& sLine) {
    if (!sLine.starts_with("HTTP/1.") || sLine.size() < 12 || sLine[8] != ' ') return 0;
    int iStatus = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (sLine[i] < '0' || sLine[i] > '9') return 0;
        iStatus = iStatus * 10 + (sLine[i] - '0');
    }
    return iStatus;
}

}  // namespace

void ProxyTunnel::Start(int fd, const ProxyOptions& proxy, const HostText& service,
                        std::int32_t iPort, std::chrono::milliseconds timeout, Done done,
                        Failed failed) {
    Cancel();
    fd_ = fd;
    proxy_ = proxy;
    service_ = service;
    iPort_ = iPort;
    done_ = std::move(done);
    failed_ = std::move(failed);
    timer_ = loop_.AddTimer(timeout, [this] {
        timer_ = 0;
        Fail(SocketFailure::kProxyTimedOut);
    });
    if (proxy_.kind == ProxyOptions::kHttpConnect) {
        const std::string sWhere = service_.sHost + ":" + std::to_string(iPort_);
        Send("CONNECT " + sWhere + " HTTP/1.1\r\nHost: " + sWhere + "\r\n\r\n", Step::kAnswer);
    } else {
        Send({kSocksVersion, 1, kNoAuthentication}, Step::kGreeting);
    }
}

void ProxyTunnel::Cancel() {
    resolver_.Cancel();
    if (timer_ != 0) loop_.CancelTimer(timer_);
    timer_ = 0;
    if (fd_ >= 0) loop_.Unwatch(fd_);
    fd_ = -1;
    output_.clear();
    answer_.clear();
}

// The way's few bytes go out as the socket takes them; then its answer is read.
void ProxyTunnel::Send(std::string bytes, Step then) {
    output_ = std::move(bytes);
    step_ = then;
    answer_.clear();
    WriteSome();
}

void ProxyTunnel::WriteSome() {
    while (!output_.empty()) {
        const ssize_t written = send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            loop_.Watch(fd_, EventLoop::kWritable, [this](unsigned) { WriteSome(); });
            return;
        }
        if (written < 0) {
            FailWithError(errno);
            return;
        }
        output_.erase(0, static_cast<std::size_t>(written));
    }
    loop_.Watch(fd_, EventLoop::kReadable, [this](unsigned) { ReadAnswer(); });
}

long ProxyTunnel::AnswerLength(const std::string& seen) const {
    if (step_ == Step::kGreeting) return 2;
    if (proxy_.kind != ProxyOptions::kHttpConnect) return SocksReplyLength(seen);
    const std::size_t iEnd = seen.find("\r\n\r\n");
    return iEnd == std::string::npos ? 0 : static_cast<long>(iEnd + 4);
}

// What is looked at before it is taken, and only the answer taken: the service's first bytes
// stay in the socket.
void ProxyTunnel::ReadAnswer() {
    char bytes[kMostAnswerBytes];
    const ssize_t peeked = recv(fd_, bytes, kMostAnswerBytes - answer_.size(), MSG_PEEK);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (peeked < 0) {
        FailWithError(errno);
        return;
    }
    if (peeked == 0) {
        Fail(SocketFailure::kProxyClosed);
        return;
    }
    const long iWhole =
        AnswerLength(answer_ + std::string(bytes, static_cast<std::size_t>(peeked)));
    if (iWhole < 0) {
        Fail(SocketFailure::kProxyBadAnswer);
        return;
    }
    const std::size_t iTake = iWhole > 0
                                  ? std::min(static_cast<std::size_t>(iWhole) - answer_.size(),
                                             static_cast<std::size_t>(peeked))
                                  : static_cast<std::size_t>(peeked);
    const ssize_t taken = recv(fd_, bytes, iTake, 0);
    if (taken <= 0) return;
    answer_.append(bytes, static_cast<std::size_t>(taken));
    if (iWhole <= 0 || AnswerLength(answer_) != static_cast<long>(answer_.size())) {
        if (answer_.size() >= kMostAnswerBytes) Fail(SocketFailure::kProxyBadAnswer);
        return;
    }
    loop_.Unwatch(fd_);
    if (step_ == Step::kGreeting) {
        OnGreetingAnswer(answer_);
    } else if (proxy_.kind == ProxyOptions::kHttpConnect) {
        OnHttpAnswer(answer_);
    } else {
        OnSocksAnswer(answer_);
    }
}

void ProxyTunnel::OnGreetingAnswer(const std::string& answer) {
    if (answer[0] != kSocksVersion) {
        Fail(SocketFailure::kProxyBadAnswer);
    } else if (static_cast<unsigned char>(answer[1]) == kNoMethodAcceptable) {
        Fail(SocketFailure::kProxyWantsCredentials);
    } else if (answer[1] != kNoAuthentication) {
        Fail(SocketFailure::kProxyBadAnswer);
    } else if (service_.kind == HostText::kAddress) {
        SendSocksRequest(AddressBytes(service_.addresses.front()));
    } else if (proxy_.kind == ProxyOptions::kSocks5) {
        LookUpTheService();
    } else if (service_.sHost.size() > 255) {
        Fail(SocketFailure::kProxyLookupFailed, {}, EAI_NONAME);  // no SOCKS5 name is longer
    } else {
        // The name as it was written, localhost too, for the proxy to look up: its machine's
        // localhost is what a name looked up there means.
        SendSocksRequest(kDomainName + std::string(1, static_cast<char>(service_.sHost.size())) +
                         service_.sHost);
    }
}

// socks5:// looks the name up here, as curl does, and hands the proxy the first address.
void ProxyTunnel::LookUpTheService() {
    if (!service_.addresses.empty()) {  // localhost, known without a lookup
        SendSocksRequest(AddressBytes(service_.addresses.front()));
        return;
    }
    const std::optional<int> notStarted =
        resolver_.Resolve(service_.sHost, iPort_, [this](HostResolver::Result result) {
            if (result.addresses.empty()) {
                Fail(SocketFailure::kProxyLookupFailed, {}, result.iLookupError,
                     result.iSystemError);
                return;
            }
            SendSocksRequest(AddressBytes(result.addresses.front()));
        });
    if (notStarted) Fail(SocketFailure::kProxyLookupFailed, {}, EAI_SYSTEM, *notStarted);
}

void ProxyTunnel::SendSocksRequest(const std::string& sAddress) {
    Send(std::string{kSocksVersion, kConnect, 0} + sAddress + PortBytes(iPort_), Step::kRequest);
}

void ProxyTunnel::OnSocksAnswer(const std::string& answer) {
    if (answer[0] != kSocksVersion) {
        Fail(SocketFailure::kProxyBadAnswer);
    } else if (answer[1] != 0) {
        Fail(SocketFailure::kProxyRefused, {}, static_cast<unsigned char>(answer[1]));
    } else {
        Succeed();
    }
}

void ProxyTunnel::OnHttpAnswer(const std::string& sHead) {
    // The proxy's words, escaped whole before they are said anywhere.
    const std::string sLine = WithUnprintableEscaped(sHead.substr(0, sHead.find("\r\n")));
    const int iStatus = HttpStatus(sLine);
    if (iStatus == 0) {
        Fail(SocketFailure::kProxyBadAnswer, sLine);
    } else if (iStatus == 407) {
        Fail(SocketFailure::kProxyWantsCredentials, sLine, iStatus);
    } else if (iStatus / 100 != 2) {
        Fail(SocketFailure::kProxyRefused, sLine, iStatus);
    } else {
        Succeed();
    }
}

void ProxyTunnel::Succeed() {
    const Done done = std::move(done_);
    Cancel();
    done();
}

// A proxy that let go, by a close or a reset, let go before it answered.
void ProxyTunnel::FailWithError(int iError) {
    if (iError == ECONNRESET || iError == EPIPE) {
        Fail(SocketFailure::kProxyClosed);
    } else {
        Fail(SocketFailure::kProxyUnreachable, {}, SocketFailure::kSystemError, iError);
    }
}

void ProxyTunnel::Fail(int iProxyTrouble, std::string sAnswer, int iCode, int iError) {
    const Failed failed = std::move(failed_);
    const std::string sWhere = proxy_.Where();
    Cancel();
    failed({.kind = SocketFailure::kProxyFailed,
            .iError = iError,
            .sProxyWhere = sWhere,
            .iProxyTrouble = iProxyTrouble,
            .iProxyCode = iCode,
            .sProxyAnswer = std::move(sAnswer)});
}

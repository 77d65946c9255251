#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "net/event_loop.h"
#include "net/host_resolver.h"
#include "net/host_text.h"
#include "net/proxy_options.h"
#include "net/socket_failure.h"

// The way through a proxy to a service, on a connection made to the proxy: SOCKS5 (RFC 1928,
// with no authentication) or HTTP's CONNECT. Once the proxy says the tunnel is open, the
// connection is the service's, and nothing of the service's that came with the proxy's answer is
// taken: the answer is read to its end and no further, so that a greeting sent at once waits in
// the socket for the reader. The whole way, a lookup by socks5:// included, is given one time-out.
class ProxyTunnel {
  public:
    using Done = std::function<void()>;
    using Failed = std::function<void(SocketFailure failure)>;

    ProxyTunnel(EventLoop& loop, HostResolver::LookupFunction lookup)
        : loop_(loop), resolver_(loop, std::move(lookup)) {}
    ~ProxyTunnel() { Cancel(); }
    ProxyTunnel(const ProxyTunnel&) = delete;
    ProxyTunnel& operator=(const ProxyTunnel&) = delete;

    // Either callback is the last thing the tunnel does.
    void Start(int fd, const ProxyOptions& proxy, const HostText& service, std::int32_t iPort,
               std::chrono::milliseconds timeout, Done done, Failed failed);
    void Cancel();

  private:
    enum class Step { kGreeting, kRequest, kAnswer };

    void Send(std::string bytes, Step then);
    void WriteSome();
    void ReadAnswer();
    void OnGreetingAnswer(const std::string& answer);
    void SendSocksRequest(const std::string& sAddress);
    void LookUpTheService();
    void OnSocksAnswer(const std::string& answer);
    void OnHttpAnswer(const std::string& sHead);
    void Succeed();
    void FailWithError(int iError);
    void Fail(int iProxyTrouble, std::string sAnswer = {}, int iCode = 0, int iError = 0);
    // How many bytes of the answer so far make the whole of it: 0 while more is needed, -1 when
    // it cannot be an answer of this proxy's.
    long AnswerLength(const std::string& peeked) const;

    EventLoop& loop_;
    HostResolver resolver_;
    int fd_ = -1;
    ProxyOptions proxy_;
    HostText service_;
    std::int32_t iPort_ = 0;
    Step step_ = Step::kGreeting;
    std::string output_;
    std::string answer_;  // what of the proxy's answer has been taken
    Done done_;
    Failed failed_;
    EventLoop::TimerId timer_ = 0;
};

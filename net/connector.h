#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "net/event_loop.h"
#include "net/host_resolver.h"
#include "net/host_text.h"
#include "net/socket_address.h"
#include "net/socket_failure.h"
#include "net/unique_fd.h"

// Making a TCP connection: a host name looked up within the time-out (kTimeout unless told), then
// each address it has tried in turn, with the time-out for each. Every outcome is reported from the
// loop, even one known at once, such as a port that cannot be connected to.
class Connector {
  public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    // The connection made, non-blocking; iResetError is not 0 when the service accepted it and
    // let go before the loop came to look, and what it wrote first is still to be read.
    using Connected = std::function<void(UniqueFd fd, int iResetError)>;
    using Failed = std::function<void(SocketFailure failure)>;

    // lookup answers for host names; tests put their own in place of the system's resolver.
    Connector(EventLoop& loop, HostResolver::LookupFunction lookup, Connected connected,
              Failed failed);
    ~Connector() { Cancel(); }
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Either callback is the last thing the connector does, so it may start or cancel it again.
    void Start(const HostText& host, std::int32_t iPort,
               std::chrono::milliseconds timeout = kTimeout);
    // Nothing more is reported.
    void Cancel();
    // A host name is being looked up.
    bool Resolving() const { return bResolving_; }
    // When the host name was found, if one was looked up since the last Start.
    std::optional<std::chrono::steady_clock::time_point> LookedUpAt() const { return lookedUpAt_; }

  private:
    void Begin();
    void UseAddresses(const std::vector<SocketAddress>& addresses);
    void OnResolved(HostResolver::Result result);
    void TryNextAddress();
    void OnConnectReady();
    void GiveUpOnThisAddress(int error);
    void CancelTimer();
    void Fail(SocketFailure failure);

    EventLoop& loop_;
    HostResolver resolver_;
    HostText host_;
    std::int32_t iPort_ = 0;
    std::chrono::milliseconds timeout_ = kTimeout;
    const Connected connected_;
    const Failed failed_;
    bool bResolving_ = false;
    std::optional<std::chrono::steady_clock::time_point> lookedUpAt_;
    std::vector<SocketAddress> addresses_;
    std::size_t nextAddress_ = 0;
    int lastError_ = 0;  // of the last address tried
    UniqueFd fd_;        // the address being tried
    EventLoop::TimerId timer_ = 0;
};

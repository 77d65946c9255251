#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/event_loop.h"
#include "net/socket_address.h"

// Looks a host name up without blocking the loop: getaddrinfo(3) has no non-blocking form, so
// it runs on a short-lived thread of its own and the answer comes back through the loop. The
// thread does nothing but the lookup; all program logic stays on the loop's thread.
class HostResolver {
  public:
    struct Result {
        std::vector<SocketAddress> addresses;  // in the order the system prefers them
        std::string error;                     // set when there are no addresses
    };
    using Callback = std::function<void(Result)>;

    explicit HostResolver(EventLoop& loop) : loop_(loop) {}
    ~HostResolver() { Cancel(); }
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Starts a lookup; the callback runs later from the loop, unless Cancel comes first.
    void Resolve(const std::string& host, int port, Callback callback);
    void Cancel();

  private:
    struct Lookup;

    void Finish();

    EventLoop& loop_;
    std::shared_ptr<Lookup> lookup_;
    Callback callback_;
};

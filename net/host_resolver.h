#pragma once

#include <functional>
#include <memory>
#include <optional>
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
    // Runs on the lookup thread and may block for as long as it likes: a lookup that is
    // cancelled or given up on is simply never heard of again.
    using LookupFunction = std::function<Result(const std::string& host, int port)>;

    // The system's resolver, getaddrinfo(3).
    static Result SystemLookup(const std::string& host, int port);

    explicit HostResolver(EventLoop& loop, LookupFunction lookup = SystemLookup)
        : loop_(loop), lookup_(std::move(lookup)) {}
    ~HostResolver() { Cancel(); }
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Starts a lookup; the callback runs later from the loop, unless Cancel comes first. When the
    // lookup cannot even be started (no eventfd or thread to be had, or too many lookups of the
    // process still running), returns why and the callback never runs.
    std::optional<std::string> Resolve(const std::string& host, int port, Callback callback);
    void Cancel();

  private:
    struct Pending;

    void Finish();

    EventLoop& loop_;
    LookupFunction lookup_;
    std::shared_ptr<Pending> pending_;
    Callback callback_;
};

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/event_loop.h"
#include "net/socket_address.h"

// Looks a host name up without blocking the loop: getaddrinfo(3) has no non-blocking form, so it
// runs on a lookup thread and the answer comes back through the loop. Lookup threads do nothing
// but lookups; all program logic stays on the loop's thread.
class HostResolver {
  public:
    struct Result {
        std::vector<SocketAddress> addresses;  // in the order the system prefers them
        int iLookupError = 0;                  // a getaddrinfo(3) code, when there are none
        int iSystemError = 0;                  // errno, for EAI_SYSTEM
    };
    using Callback = std::function<void(Result)>;
    // Runs on a lookup thread and may block for as long as it likes: a lookup that is cancelled
    // or given up on is simply never heard of again.
    using LookupFunction = std::function<Result(const std::string& host, int port)>;

    // At most this many lookups run at once in the process; more wait for their turn, in order.
    static constexpr int kMostLookupsAtOnce = 4;

    // The system's resolver, getaddrinfo(3).
    static Result SystemLookup(const std::string& host, int port);

    explicit HostResolver(EventLoop& loop, LookupFunction lookup = SystemLookup)
        : loop_(loop), lookup_(std::move(lookup)) {}
    ~HostResolver() { Cancel(); }
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Starts a lookup, or queues it behind those already running; the callback runs later from
    // the loop, unless Cancel comes first. When the lookup cannot even be queued (no eventfd, or
    // no thread to be had while none is running), returns the errno value and the callback never
    // runs.
    std::optional<int> Resolve(const std::string& host, int port, Callback callback);
    void Cancel();

    struct Pending;

  private:
    void Finish();

    EventLoop& loop_;
    LookupFunction lookup_;
    std::shared_ptr<Pending> pending_;
    Callback callback_;
};

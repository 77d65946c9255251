#include "net/host_resolver.h"

#include <netdb.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "net/unique_fd.h"

namespace {

// Lookups that are given up on still run to their end, however long the system's resolver takes;
// a bound keeps a user who connects and disconnects against a dead name server from piling up
// threads.
constexpr int kMostLookupsAtOnce = 4;
std::atomic<int> lookupsRunning{0};

}  // namespace

// Shared by the loop and the lookup thread, so that whichever lets go last closes the eventfd:
// a cancelled lookup can still finish and signal without touching a closed or reused fd.
struct HostResolver::Pending {
    UniqueFd ready{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
    std::mutex mutex;
    Result result;
};

HostResolver::Result HostResolver::SystemLookup(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    Result result;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        result.error = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
        return result;
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        result.addresses.push_back(address);
    }
    freeaddrinfo(found);
    return result;
}

std::optional<std::string> HostResolver::Resolve(const std::string& host, int port,
                                                 Callback callback) {
    Cancel();
    auto pending = std::make_shared<Pending>();
    if (!pending->ready.Valid()) return std::strerror(errno);
    if (++lookupsRunning > kMostLookupsAtOnce) {
        --lookupsRunning;
        return std::to_string(kMostLookupsAtOnce) + " earlier lookups have not finished yet";
    }
    try {
        std::thread([pending, lookup = lookup_, host, port] {
            Result result = lookup(host, port);
            {
                const std::lock_guard lock(pending->mutex);
                pending->result = std::move(result);
            }
            const std::uint64_t one = 1;
            (void)!write(pending->ready.Get(), &one, sizeof one);
            --lookupsRunning;
        }).detach();
    } catch (const std::system_error& error) {
        --lookupsRunning;
        return error.code().message();
    }
    pending_ = pending;
    callback_ = std::move(callback);
    loop_.Watch(pending->ready.Get(), EventLoop::kReadable, [this](unsigned) { Finish(); });
    return std::nullopt;
}

void HostResolver::Cancel() {
    if (!pending_) return;
    loop_.Unwatch(pending_->ready.Get());
    pending_.reset();
    callback_ = nullptr;
}

void HostResolver::Finish() {
    Result result;
    {
        const std::lock_guard lock(pending_->mutex);
        result = std::move(pending_->result);
    }
    const Callback callback = std::move(callback_);
    Cancel();
    callback(std::move(result));
}

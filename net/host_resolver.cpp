#include "net/host_resolver.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "net/unique_fd.h"

// Shared by the loop and the lookup thread, so that whichever lets go last closes the eventfd:
// a cancelled lookup can still finish and signal without touching a closed or reused fd.
struct HostResolver::Pending {
    UniqueFd ready{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
    std::atomic<bool> bCancelled{false};
    LookupFunction lookup;
    std::string host;
    int port = 0;
    std::mutex mutex;
    Result result;

    void Run() {
        if (!bCancelled) {
            Result answer = lookup(host, port);
            const std::lock_guard lock(mutex);
            result = std::move(answer);
        }
        const std::uint64_t one = 1;
        (void)!write(ready.Get(), &one, sizeof one);
    }
};

namespace {

// The process's lookup threads. A system resolver whose server never answers keeps a thread for
// as long as it likes; the bound keeps a user who connects and disconnects against it from piling
// up threads, and the queue lets later lookups wait their turn instead of failing. A thread ends
// when the queue is empty, so an idle program has none.
class LookupPool {
  public:
    static LookupPool& Instance() {
        // Never destroyed: a lookup thread may still run while the process exits.
        static LookupPool* const pool = new LookupPool;
        return *pool;
    }

    // The errno value when the lookup can never run: no thread could be started and none runs.
    std::optional<int> Queue(std::shared_ptr<HostResolver::Pending> pending) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(pending));
        if (threads_ - busy_ >= static_cast<int>(queue_.size()) ||
            threads_ == HostResolver::kMostLookupsAtOnce) {
            return std::nullopt;
        }
        try {
            std::thread([this] { Serve(); }).detach();
            ++threads_;
        } catch (const std::system_error& error) {
            if (threads_ == 0) {
                queue_.pop_back();
                return error.code().value();
            }
        }
        return std::nullopt;
    }

    // A lookup still waiting for its turn leaves the queue, and with it its descriptor; one that
    // has started runs to its end, one of at most kMostLookupsAtOnce.
    void Withdraw(const std::shared_ptr<HostResolver::Pending>& pending) {
        const std::lock_guard lock(mutex_);
        std::erase(queue_, pending);
    }

  private:
    void Serve() {
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            const auto pending = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
            lock.unlock();
            pending->Run();
            lock.lock();
            --busy_;
        }
        --threads_;
    }

    std::mutex mutex_;
    std::deque<std::shared_ptr<HostResolver::Pending>> queue_;
    int threads_ = 0;
    int busy_ = 0;
};

}  // namespace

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
        result.iLookupError = status;
        if (status == EAI_SYSTEM) result.iSystemError = errno;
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

std::optional<int> HostResolver::Resolve(const std::string& host, int port, Callback callback) {
    Cancel();
    auto pending = std::make_shared<Pending>();
    if (!pending->ready.Valid()) return errno;
    pending->lookup = lookup_;
    pending->host = host;
    pending->port = port;
    if (const auto error = LookupPool::Instance().Queue(pending)) return error;
    pending_ = std::move(pending);
    callback_ = std::move(callback);
    loop_.Watch(pending_->ready.Get(), EventLoop::kReadable, [this](unsigned) { Finish(); });
    return std::nullopt;
}

void HostResolver::Cancel() {
    if (!pending_) return;
    pending_->bCancelled = true;
    loop_.Unwatch(pending_->ready.Get());
    LookupPool::Instance().Withdraw(pending_);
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

#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "net/host_text.h"
#include "tests/support/time_limits.h"

// A TCP server on 127.0.0.1 (or ::1) that a test starts: it accepts connections one after
// another on a thread of its own and hands each to the test's handler, written as plain blocking
// socket code.
class LocalServer {
  public:
    using Handler = std::function<void(int client)>;

    // receiveBuffer, when not 0, is the SO_RCVBUF of every connection accepted: a small one fills
    // at once, so that a client's output stays queued.
    explicit LocalServer(Handler handler, int receiveBuffer = 0, bool bIpv6 = false)
        : handler_(std::move(handler)) {
        listener_ = socket(bIpv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer != 0) {
            setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        const SocketAddress loopback =
            ReadHostText(bIpv6 ? "::1" : "127.0.0.1", HostTextMode::kWindow).addresses.at(0);
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (bind(listener_, loopback.Get(), loopback.length) != 0 || listen(listener_, 64) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            close(listener_);
            throw std::runtime_error(bIpv6 ? "cannot listen on ::1" : "cannot listen on 127.0.0.1");
        }
        port_ =
            ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LocalServer() {
        Stop();
        close(listener_);
    }

    // Accepts no more connections and waits until the handler has finished with the last.
    void Stop() {
        shutdown(listener_, SHUT_RDWR);  // wakes the accept
        if (thread_.joinable()) thread_.join();
    }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int Port() const { return port_; }

  private:
    void Serve() {
        for (;;) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            // A handler waiting for a client that a failed test never lets go of, or never reads
            // from, gives up in the end, so that the failure is reported instead of hanging the
            // test.
            const timeval limit{Ample(std::chrono::seconds(30)).count() / 1000, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            handler_(client);
            close(client);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// 127.0.0.1 with this port, for a lookup that a test answers itself.
inline SocketAddress LocalAddress(int port) {
    return ReadHostText("127.0.0.1", HostTextMode::kBatch).addresses.at(0).WithPort(port);
}

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
inline int RefusingPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Closes with RST rather than FIN once the handler returns.
inline void ResetOnClose(int client) {
    const linger abort{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Blocking helpers for handlers.
inline std::string ReadAtLeast(int fd, std::size_t count) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < count) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// A line, its end included, as a service with STARTTLS reads its commands: a byte at a time, so
// that nothing after it is taken.
inline std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(fd, &c, 1) == 1)
        line += c;
    return line;
}

inline std::string ReadUntilClosed(int fd) {
    return ReadAtLeast(fd, std::string::npos);
}

// A service's close that reaches the client as a close, never as a reset: its sending side ends
// at once, and whatever the client sends is read until it closes too, so that nothing unread is
// left for the kernel to answer with a reset.
inline void CloseWithoutReset(int fd) {
    shutdown(fd, SHUT_WR);
    ReadUntilClosed(fd);
}

inline bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

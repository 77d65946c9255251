/*
 * Moves a connection's bytes in one of two ways behind the same interface: straight through recv
 * and send, or through a TLS session that each call is forwarded to. The plain way keeps the base
 * class's answers for the handshake, the close notification and the end behind data, since it has
 * none of these. It turns errno into results, so a socket that would block becomes a wait and not
 * a failure.
 */
#include "net/transport.h"

#include <sys/socket.h>

#include <cerrno>

namespace {

// POSIX lets the two codes differ, so both are tested.
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

class Plain final : public Transport {
  public:
    explicit Plain(int fd) : fd_(fd) {}

    // One read, straight into the input's room, which is not filled first: a short reply
    // touches no more of it than it takes.
    Result Read(std::string& input, std::size_t iMost) override {
        const std::size_t iHeld = input.size();
        ssize_t received = 0;
        input.resize_and_overwrite(iHeld + iMost, [&](char* bytes, std::size_t) {
            do {
                received = recv(fd_, bytes + iHeld, iMost, 0);
            } while (received < 0 && errno == EINTR);
            // Saved at once, before another call can change errno. It is stored after a successful
            // read too, so it means something only once a call came to kFailed.
            iError_ = errno;
            return iHeld + static_cast<std::size_t>(received > 0 ? received : 0);
        });
        if (received > 0) return Result::kDone;
        // recv also gives 0 when asked for 0 bytes, so iMost must be above 0 for this to mean the
        // peer's end.
        if (received == 0) return Result::kClosed;
        return WouldBlock(iError_) ? Result::kWantRead : Result::kFailed;
    }

    Result Write(std::string_view bytes, std::size_t& iWritten) override {
        iWritten = 0;
        for (;;) {
            // Without the flag, sending to a peer that has gone could kill the process by SIGPIPE;
            // with it the call fails with EPIPE. A short count is still kDone, and the caller
            // sends the rest.
            const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent >= 0) {
                iWritten = static_cast<std::size_t>(sent);
                return Result::kDone;
            }
            if (errno == EINTR) continue;
            iError_ = errno;
            return WouldBlock(iError_) ? Result::kWantWrite : Result::kFailed;
        }
    }

    TlsFailure Failure() const override { return {.iSystemError = iError_}; }

  private:
    const int fd_;
    int iError_ = 0;
};

class Tls final : public Transport {
  public:
    // The session must not be null: the forwarding calls use it unchecked.
    explicit Tls(std::unique_ptr<TlsSession> session) : session_(std::move(session)) {}

    Result Handshake() override { return session_->Handshake(); }
    Result Read(std::string& input, std::size_t iMost) override {
        return session_->Read(input, iMost);
    }
    std::optional<Result> EndBehindData() const override { return session_->EndAfterData(); }
    Result Write(std::string_view bytes, std::size_t& iWritten) override {
        return session_->Write(bytes, iWritten);
    }
    Result CloseNotify() override { return session_->CloseNotify(); }
    TlsFailure Failure() const override { return session_->Failure(); }
    const TlsSession* Secured() const override { return session_.get(); }

  private:
    std::unique_ptr<TlsSession> session_;
};

}  // namespace

std::unique_ptr<Transport> PlainTransport(int fd) {
    return std::make_unique<Plain>(fd);
}

std::unique_ptr<Transport> TlsTransport(std::unique_ptr<TlsSession> session) {
    return std::make_unique<Tls>(std::move(session));
}

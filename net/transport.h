#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/io_result.h"
#include "net/tls_session.h"

// How the bytes of a connected socket move: as they are, or through a TLS session. The socket
// drives either the same way, and what either waits for is said in its results.
class Transport {
  public:
    using Result = IoResult;

    virtual ~Transport() = default;

    // What must pass before bytes can move: nothing for a plain connection.
    virtual Result Handshake() { return Result::kDone; }
    // Appends to input what the socket has, up to about iMost bytes; kDone when anything was
    // read, and an end met behind it is kept in EndBehindData.
    virtual Result Read(std::string& input, std::size_t iMost) = 0;
    virtual std::optional<Result> EndBehindData() const { return std::nullopt; }
    // Writes what the socket takes of bytes; iWritten says how much.
    virtual Result Write(std::string_view bytes, std::size_t& iWritten) = 0;
    // Tells the service once that nothing more will be sent, ahead of the FIN: kDone once told
    // (or when there is nothing to tell), kWantWrite to be asked again once it is writable.
    virtual Result CloseNotify() { return Result::kDone; }
    // Why the last call that came to kFailed did: the system's errno, or TLS's words.
    virtual TlsFailure Failure() const = 0;
    // The TLS session, for what it agreed; null for a plain connection.
    virtual const TlsSession* Secured() const { return nullptr; }
};

// Bytes as they are, over the connected socket fd, which the caller keeps open.
std::unique_ptr<Transport> PlainTransport(int fd);
// Bytes through the session, which it owns.
std::unique_ptr<Transport> TlsTransport(std::unique_ptr<TlsSession> session);

#include "tls/openssl_socket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "tls/made_once.h"
#include "tls/openssl_session.h"

namespace {

// Writes to a socket without SIGPIPE: OpenSSL's own socket writes with write(2), and a service
// that resets would end the program by a signal.
int SendWithoutSignal(BIO* bio, const char* bytes, int iSize) {
    const int fd = static_cast<int>(BIO_get_fd(bio, nullptr));
    BIO_clear_retry_flags(bio);
    ssize_t sent;
    do {
        sent = send(fd, bytes, static_cast<size_t>(iSize), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

// Reads no more than the session's budget for this call allows: once it is spent, OpenSSL is
// told to try again later, and the caller's loop comes back while the socket is still readable.
int Receive(BIO* bio, char* bytes, int iSize) {
    const int fd = static_cast<int>(BIO_get_fd(bio, nullptr));
    BIO_clear_retry_flags(bio);
    auto* const session = static_cast<KelvaroTls*>(BIO_get_app_data(bio));
    if (session->iInputBudget == 0) {
        BIO_set_retry_read(bio);
        return -1;
    }
    const std::size_t iMost = std::min(static_cast<std::size_t>(iSize), session->iInputBudget);
    ssize_t received;
    do {
        received = recv(fd, bytes, iMost, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) session->iInputBudget -= static_cast<std::size_t>(received);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    // As OpenSSL's own socket says it: the end is then told from a failure, and a close
    // without close_notify from a proper one.
    if (received == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return static_cast<int>(received);
}

BIO_METHOD* MakeSocketWithoutSignals() {
    BIO_METHOD* const method = BIO_meth_new(
        BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "socket without SIGPIPE");
    if (method == nullptr) return nullptr;
    const BIO_METHOD* socket = BIO_s_socket();
    BIO_meth_set_write(method, SendWithoutSignal);
    BIO_meth_set_read(method, Receive);
    BIO_meth_set_ctrl(method, BIO_meth_get_ctrl(socket));
    BIO_meth_set_create(method, BIO_meth_get_create(socket));
    BIO_meth_set_destroy(method, BIO_meth_get_destroy(socket));
    return method;
}

}  // namespace

const BIO_METHOD* SocketWithoutSignals() {
    return MadeOnce([] { return MakeSocketWithoutSignals(); });
}

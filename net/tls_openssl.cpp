// The TLS module: OpenSSL client sessions on sockets the program has connected, driven
// non-blocking by the program's event loop. Built as its own shared module, loaded only when TLS
// is asked for; it speaks to the program through the plain C of net/tls_interface.h alone.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "net/tls_interface.h"
#include "net/tls_openssl_session.h"
#include "net/tls_openssl_socket.h"
#include "net/tls_openssl_trust.h"
#include "net/tls_openssl_words.h"

namespace {

// The static local allots the ex_data slot once, on the first call. SSL_get_ex_new_index hands out
// a new slot each time it runs, so without it AttachSession would store under one index and
// SessionOf look under another.
int SessionIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

}  // namespace

// Only for an SSL that AttachSession has been given: before that the slot holds null, and this
// dereferences it.
KelvaroTls& SessionOf(const SSL* ssl) {
    return *static_cast<KelvaroTls*>(SSL_get_ex_data(ssl, SessionIndex()));
}

void AttachSession(SSL* ssl, KelvaroTls& session) {
    SSL_set_ex_data(ssl, SessionIndex(), &session);
}

namespace {

// Cuts the text to fit and ends it with a NUL, returning the length copied without the NUL: 20
// characters into a buffer of 8 copy 7, put the NUL at index 7 and return 7. A size of 0 writes
// nothing, not even the NUL.
size_t Put(const std::string& sText, char* sOut, size_t iSize) {
    if (iSize == 0) return 0;
    const size_t iLength = std::min(sText.size(), iSize - 1);
    std::memcpy(sOut, sText.data(), iLength);
    sOut[iLength] = '\0';
    return iLength;
}

// Why a call failed, said once: the check's findings first, then what the service did.
int Fail(KelvaroTls& session, int iResult) {
    const int error = SSL_get_error(session.ssl, iResult);
    // Each failure is its own: an alert read after a failed write is TLS, not the write's errno.
    session.iSystemError = 0;
    // errno counts here only because Handshake, Read and Write set it to 0 before calling OpenSSL;
    // otherwise an older error could pass for this one.
    if (session.iVerifyError == X509_V_OK && error == SSL_ERROR_SYSCALL && errno != 0) {
        session.iSystemError = errno;
        session.sFailure = std::strerror(errno);
    } else {
        session.sFailure = WhyFailed(session, ERR_peek_error());
    }
    // An entry left in the queue would make SSL_get_error misjudge a later call. WhyFailed is
    // given the error first, as clearing loses it.
    ERR_clear_error();
    // Nothing more may be sent on a failed session, so CloseNotify then does nothing.
    session.bCloseNotifyDone = true;
    return KELVARO_TLS_FAILED;
}

// Kelvaro gives no client certificate; that one was asked for explains a refusal.
int CertificateAsked(SSL* ssl, X509**, EVP_PKEY**) {
    // Returning 0 lets the handshake go on with no certificate.
    SessionOf(ssl).bCertificateAsked = true;
    return 0;
}

KelvaroTls* Start(int fd, const KelvaroTlsSettings* settings, char* sError, size_t iErrorSize) {
    auto* const session = new KelvaroTls;
    session->bCheck = settings->bCheck != 0;
    session->sName = settings->sServerName != nullptr ? settings->sServerName
                     : settings->sAddress != nullptr  ? settings->sAddress
                                                      : "";
    session->context = SSL_CTX_new(TLS_client_method());
    std::string sWhy;
    if (session->context == nullptr) sWhy = "TLS cannot be set up";
    if (sWhy.empty()) {
        SSL_CTX_set_min_proto_version(session->context, TLS1_2_VERSION);
        // A write to be repeated may come from a buffer that has moved since, which OpenSSL
        // otherwise refuses. With partial writes, 40000 bytes whose first 16384-byte record alone
        // fits the socket return 16384 from Write, not a wait for the rest.
        SSL_CTX_set_mode(session->context,
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
        // A service that asks to renegotiate is refused rather than followed.
        SSL_CTX_set_options(session->context, SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_client_cert_cb(session->context, CertificateAsked);
        if (session->bCheck) LoadTrust(*session, *settings, sWhy);
    }
    if (sWhy.empty()) {
        session->ssl = SSL_new(session->context);
        BIO* const bio = BIO_new(SocketWithoutSignals());
        // BIO_NOCLOSE leaves the descriptor the caller's: freeing the session does not close it.
        BIO_set_fd(bio, fd, BIO_NOCLOSE);
        SSL_set_bio(session->ssl, bio, bio);
        // Before any handshake, since CertificateAsked finds its session through this.
        AttachSession(session->ssl, *session);
        SSL_set_connect_state(session->ssl);
        if (settings->sServerName != nullptr) {
            SSL_set_tlsext_host_name(session->ssl, settings->sServerName);
        }
        if (session->bCheck) {
            SetCheck(*session, *settings);
        } else {
            SSL_set_verify(session->ssl, SSL_VERIFY_NONE, nullptr);
        }
        return session;
    }
    Put(sWhy, sError, iErrorSize);
    SSL_CTX_free(session->context);
    delete session;
    return nullptr;
}

// What a call that did not complete waits for, or its failure.
int Unfinished(KelvaroTls& session, int error, int iResult) {
    // Neither wait is a failure: the session stays usable, and the same call is made again once
    // the socket is ready. A read may wait to write, and a write to read.
    if (error == SSL_ERROR_WANT_READ) return KELVARO_TLS_WANT_READ;
    if (error == SSL_ERROR_WANT_WRITE) return KELVARO_TLS_WANT_WRITE;
    return Fail(session, iResult);
}

int Handshake(KelvaroTls* session) {
    errno = 0;
    const int iResult = SSL_do_handshake(session->ssl);
    if (iResult == 1) {
        session->bHandshakeDone = true;
        return KELVARO_TLS_DONE;
    }
    return Unfinished(*session, SSL_get_error(session->ssl, iResult), iResult);
}

long Read(KelvaroTls* session, char* bytes, size_t iSize, int* status) {
    errno = 0;
    size_t iRead = 0;
    if (SSL_read_ex(session->ssl, bytes, iSize, &iRead) == 1) {
        *status = KELVARO_TLS_DONE;
        return static_cast<long>(iRead);
    }
    const int error = SSL_get_error(session->ssl, 0);
    // The service said it was done with a close_notify. bCloseNotifyDone stays as it was, so
    // CloseNotify can still answer; the bare end of the connection below sets it.
    if (error == SSL_ERROR_ZERO_RETURN) {
        *status = KELVARO_TLS_CLOSED;
    } else if (error == SSL_ERROR_SSL &&
               ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        session->bCloseNotifyDone = true;
        *status = KELVARO_TLS_EOF;
    } else {
        *status = Unfinished(*session, error, 0);
    }
    return -1;
}

long Write(KelvaroTls* session, const char* bytes, size_t iSize, int* status) {
    errno = 0;
    size_t iWritten = 0;
    if (SSL_write_ex(session->ssl, bytes, iSize, &iWritten) == 1) {
        *status = KELVARO_TLS_DONE;
        return static_cast<long>(iWritten);
    }
    *status = Unfinished(*session, SSL_get_error(session->ssl, 0), 0);
    return -1;
}

void CloseNotify(KelvaroTls* session) {
    if (!session->bHandshakeDone || session->bCloseNotifyDone) return;
    // Set before the call, so that SSL_shutdown is tried at most once.
    session->bCloseNotifyDone = true;
    SSL_shutdown(session->ssl);
    ERR_clear_error();
}

size_t Failure(KelvaroTls* session, char* sOut, size_t iSize) {
    return Put(session->sFailure, sOut, iSize);
}

size_t Agreed(KelvaroTls* session, char* sOut, size_t iSize) {
    return Put(AgreedOf(*session), sOut, iSize);
}

size_t Version(KelvaroTls* session, char* sOut, size_t iSize) {
    return Put(VersionOf(session->ssl), sOut, iSize);
}

int SystemError(KelvaroTls* session) {
    return session->iSystemError;
}

// SSL_free frees the BIO with the session. The context and failedCertificate may be null, which
// OpenSSL's free functions accept.
void End(KelvaroTls* session) {
    SSL_free(session->ssl);
    SSL_CTX_free(session->context);
    X509_free(session->failedCertificate);
    delete session;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const KelvaroTlsApi* kelvaro_tls_api(void) {
    // Filled by position, so the order must match KelvaroTlsApi's fields. Being static, the table
    // outlives the call.
    static const KelvaroTlsApi api = {Start,   Handshake, Read,    Write,       CloseNotify,
                                      Failure, Agreed,    Version, SystemError, End};
    return &api;
}

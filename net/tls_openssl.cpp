// The TLS module: OpenSSL client sessions on sockets the program has connected, driven
// non-blocking by the program's event loop. Built as its own shared module, loaded only when TLS
// is asked for; it speaks to the program through the plain C of net/tls_interface.h alone.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "net/tls_interface.h"

struct KelvaroTls {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool bCheck = true;
    bool bHandshakeDone = false;
    // Sent, or not to be sent: a session that failed or was cut off has nobody to tell.
    bool bCloseNotifyDone = false;
    std::string sName;     // what the certificate is checked against
    std::string sFailure;  // why it failed, in words
    int iSystemError = 0;
    bool bCertificateAsked = false;  // the service asked for a client certificate
    // The first error the certificate check found, and on which certificate.
    int iVerifyError = X509_V_OK;
    X509* failedCertificate = nullptr;
};

namespace {

int SessionIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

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

int Receive(BIO* bio, char* bytes, int iSize) {
    const int fd = static_cast<int>(BIO_get_fd(bio, nullptr));
    BIO_clear_retry_flags(bio);
    ssize_t received;
    do {
        received = recv(fd, bytes, static_cast<size_t>(iSize), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
    // As OpenSSL's own socket says it: the end is then told from a failure, and a close
    // without close_notify from a proper one.
    if (received == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return static_cast<int>(received);
}

// A socket BIO in all but its writes and reads.
const BIO_METHOD* SocketWithoutSignals() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                         "socket without SIGPIPE");
        const BIO_METHOD* socket = BIO_s_socket();
        BIO_meth_set_write(made, SendWithoutSignal);
        BIO_meth_set_read(made, Receive);
        BIO_meth_set_ctrl(made, BIO_meth_get_ctrl(socket));
        BIO_meth_set_create(made, BIO_meth_get_create(socket));
        BIO_meth_set_destroy(made, BIO_meth_get_destroy(socket));
        return made;
    }();
    return method;
}

size_t Put(const std::string& sText, char* sOut, size_t iSize) {
    if (iSize == 0) return 0;
    const size_t iLength = std::min(sText.size(), iSize - 1);
    std::memcpy(sOut, sText.data(), iLength);
    sOut[iLength] = '\0';
    return iLength;
}

std::string Date(const ASN1_TIME* time) {
    struct tm when {};
    if (ASN1_TIME_to_tm(time, &when) != 1) return "an unknown date";
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &when);
    return date;
}

std::string NameOf(const X509_NAME* name) {
    char text[256];
    X509_NAME_oneline(name, text, sizeof text);
    // "/CN=localhost/O=x" reads as "CN=localhost, O=x".
    std::string sName = text[0] == '/' ? text + 1 : text;
    for (std::size_t at; (at = sName.find('/')) != std::string::npos;)
        sName.replace(at, 1, ", ");
    return sName;
}

std::string AddressText(const ASN1_OCTET_STRING* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    const int iLength = ASN1_STRING_length(address);
    if (iLength == 4 || iLength == 16) {
        inet_ntop(iLength == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(address), text,
                  sizeof text);
    }
    return text;
}

// The names and addresses a certificate is for, as its subject's alternative names give them,
// or its common name when it has none.
std::string ForWhom(X509* certificate) {
    std::string sFor;
    const auto add = [&sFor](const std::string& sOne) {
        sFor += (sFor.empty() ? "" : ", ") + sOne;
    };
    auto* const names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS) {
            add(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)));
        } else if (name->type == GEN_IPADD) {
            add(AddressText(name->d.iPAddress));
        }
    }
    GENERAL_NAMES_free(names);
    if (sFor.empty()) sFor = NameOf(X509_get_subject_name(certificate));
    return sFor;
}

// What the check found, on which certificate, named and dated: OpenSSL's own words name only
// the kind of failure.
std::string CheckFailure(const KelvaroTls& session) {
    X509* const certificate = session.failedCertificate;
    const std::string sKind = X509_verify_cert_error_string(session.iVerifyError);
    if (certificate == nullptr) return sKind;
    switch (session.iVerifyError) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return sKind + " on " + Date(X509_get0_notAfter(certificate));
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return sKind + ": valid from " + Date(X509_get0_notBefore(certificate));
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return sKind + ": the certificate is for " + ForWhom(certificate) + ", not " +
                   session.sName;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            return sKind + " for " + ForWhom(certificate);
        default:
            return sKind + " (issued by " + NameOf(X509_get_issuer_name(certificate)) + ")";
    }
}

int Verified(int bOk, X509_STORE_CTX* store) {
    auto* const ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* const session = static_cast<KelvaroTls*>(SSL_get_ex_data(ssl, SessionIndex()));
    if (!bOk && session->iVerifyError == X509_V_OK) {
        session->iVerifyError = X509_STORE_CTX_get_error(store);
        session->failedCertificate = X509_STORE_CTX_get_current_cert(store);
        if (session->failedCertificate != nullptr) X509_up_ref(session->failedCertificate);
    }
    return bOk;
}

bool IsPlainText(unsigned long error) {
    const int reason = ERR_GET_REASON(error);
    return reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_UNEXPECTED_MESSAGE ||
           reason == SSL_R_PACKET_LENGTH_TOO_LONG || reason == SSL_R_RECORD_LENGTH_MISMATCH ||
           reason == SSL_R_HTTP_REQUEST;
}

// Why a call failed, in words, from what the session recorded and what OpenSSL queued.
std::string WhyFailed(const KelvaroTls& session, unsigned long queued) {
    if (session.iVerifyError != X509_V_OK) return CheckFailure(session);
    const int reason = ERR_GET_REASON(queued);
    if (queued == 0 || reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return "the service closed the connection in the handshake";
    }
    const char* const sReason = ERR_reason_error_string(queued);
    const std::string sOpenSsl = sReason != nullptr ? sReason : "TLS failed";
    if (IsPlainText(queued)) return "the service did not answer in TLS (" + sOpenSsl + ")";
    // What a service that wants a client certificate answers varies, a bare "handshake failure"
    // under TLS 1.2 among them; that it asked says why.
    if (session.bCertificateAsked) {
        return "the service asks for a client certificate, and none is given (" + sOpenSsl + ")";
    }
    return sOpenSsl;
}

// Why a call failed, said once: the check's findings first, then what the service did.
int Fail(KelvaroTls& session, int iResult) {
    const int error = SSL_get_error(session.ssl, iResult);
    // Each failure is its own: an alert read after a failed write is TLS, not the write's errno.
    session.iSystemError = 0;
    if (session.iVerifyError == X509_V_OK && error == SSL_ERROR_SYSCALL && errno != 0) {
        session.iSystemError = errno;
        session.sFailure = std::strerror(errno);
    } else {
        session.sFailure = WhyFailed(session, ERR_peek_error());
    }
    ERR_clear_error();
    session.bCloseNotifyDone = true;
    return KELVARO_TLS_FAILED;
}

// Kelvaro gives no client certificate; that one was asked for explains a refusal.
int CertificateAsked(SSL* ssl, X509**, EVP_PKEY**) {
    static_cast<KelvaroTls*>(SSL_get_ex_data(ssl, SessionIndex()))->bCertificateAsked = true;
    return 0;
}

bool LoadTrust(SSL_CTX* context, const KelvaroTlsSettings& settings, std::string& sWhy) {
    // The hashed folder finds the one certificate a check needs; the whole bundle would be read
    // and parsed on every run.
    const char* const folder = std::getenv(X509_get_default_cert_dir_env());
    SSL_CTX_load_verify_dir(context, folder != nullptr ? folder : X509_get_default_cert_dir());
    if (const char* file = std::getenv(X509_get_default_cert_file_env())) {
        SSL_CTX_load_verify_file(context, file);
    }
    ERR_clear_error();
    if (settings.sTrustFile == nullptr) return true;
    if (SSL_CTX_load_verify_file(context, settings.sTrustFile) == 1) return true;
    const unsigned long error = ERR_get_error();
    sWhy = std::string("cannot use the certificates in ") + settings.sTrustFile + ": " +
           (errno != 0 ? std::strerror(errno) : ERR_reason_error_string(error));
    ERR_clear_error();
    return false;
}

void SetCheck(KelvaroTls& session, const KelvaroTlsSettings& settings) {
    SSL_set_verify(session.ssl, SSL_VERIFY_PEER, Verified);
    X509_VERIFY_PARAM* const check = SSL_get0_param(session.ssl);
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (settings.sServerName != nullptr) {
        X509_VERIFY_PARAM_set1_host(check, settings.sServerName, 0);
    } else if (settings.sAddress != nullptr) {
        X509_VERIFY_PARAM_set1_ip_asc(check, settings.sAddress);
    }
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
        SSL_CTX_set_mode(session->context,
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
        // A service that asks to renegotiate is refused rather than followed.
        SSL_CTX_set_options(session->context, SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_client_cert_cb(session->context, CertificateAsked);
        if (session->bCheck) LoadTrust(session->context, *settings, sWhy);
    }
    if (sWhy.empty()) {
        session->ssl = SSL_new(session->context);
        BIO* const bio = BIO_new(SocketWithoutSignals());
        BIO_set_fd(bio, fd, BIO_NOCLOSE);
        SSL_set_bio(session->ssl, bio, bio);
        SSL_set_ex_data(session->ssl, SessionIndex(), session);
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

int Handshake(KelvaroTls* session) {
    errno = 0;
    const int iResult = SSL_do_handshake(session->ssl);
    if (iResult == 1) {
        session->bHandshakeDone = true;
        return KELVARO_TLS_DONE;
    }
    const int error = SSL_get_error(session->ssl, iResult);
    if (error == SSL_ERROR_WANT_READ) return KELVARO_TLS_WANT_READ;
    if (error == SSL_ERROR_WANT_WRITE) return KELVARO_TLS_WANT_WRITE;
    return Fail(*session, iResult);
}

long Read(KelvaroTls* session, char* bytes, size_t iSize, int* status) {
    errno = 0;
    size_t iRead = 0;
    if (SSL_read_ex(session->ssl, bytes, iSize, &iRead) == 1) {
        *status = KELVARO_TLS_DONE;
        return static_cast<long>(iRead);
    }
    const int error = SSL_get_error(session->ssl, 0);
    if (error == SSL_ERROR_WANT_READ) {
        *status = KELVARO_TLS_WANT_READ;
    } else if (error == SSL_ERROR_WANT_WRITE) {
        *status = KELVARO_TLS_WANT_WRITE;
    } else if (error == SSL_ERROR_ZERO_RETURN) {
        *status = KELVARO_TLS_CLOSED;
    } else if (error == SSL_ERROR_SSL &&
               ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        session->bCloseNotifyDone = true;
        *status = KELVARO_TLS_EOF;
    } else {
        *status = Fail(*session, 0);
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
    const int error = SSL_get_error(session->ssl, 0);
    if (error == SSL_ERROR_WANT_READ) {
        *status = KELVARO_TLS_WANT_READ;
    } else if (error == SSL_ERROR_WANT_WRITE) {
        *status = KELVARO_TLS_WANT_WRITE;
    } else {
        *status = Fail(*session, 0);
    }
    return -1;
}

void CloseNotify(KelvaroTls* session) {
    if (!session->bHandshakeDone || session->bCloseNotifyDone) return;
    session->bCloseNotifyDone = true;
    SSL_shutdown(session->ssl);
    ERR_clear_error();
}

size_t Failure(KelvaroTls* session, char* sOut, size_t iSize) {
    return Put(session->sFailure, sOut, iSize);
}

size_t Version(KelvaroTls* session, char* sOut, size_t iSize) {
    std::string sVersion = SSL_get_version(session->ssl);  // "TLSv1.3"
    if (sVersion.starts_with("TLSv")) sVersion = "TLS " + sVersion.substr(4);
    return Put(sVersion, sOut, iSize);
}

std::string Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int iLength = 0;
    X509_digest(certificate, EVP_sha256(), digest, &iLength);
    std::string sFingerprint;
    char hex[4];
    for (unsigned int i = 0; i < iLength; ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X", digest[i]);
        sFingerprint += hex;
    }
    return sFingerprint;
}

size_t Agreed(KelvaroTls* session, char* sOut, size_t iSize) {
    char version[32];
    Version(session, version, sizeof version);
    std::string sAgreed = std::string(version) + ", " + SSL_get_cipher_name(session->ssl);
    if (X509* const certificate = SSL_get1_peer_certificate(session->ssl)) {
        sAgreed += ", subject " + NameOf(X509_get_subject_name(certificate)) + ", issuer " +
                   NameOf(X509_get_issuer_name(certificate)) + ", valid until " +
                   Date(X509_get0_notAfter(certificate)) + ", SHA-256 " + Fingerprint(certificate);
        X509_free(certificate);
    }
    sAgreed += session->bCheck ? ", certificate checked" : ", certificate not checked";
    return Put(sAgreed, sOut, iSize);
}

int SystemError(KelvaroTls* session) {
    return session->iSystemError;
}

void End(KelvaroTls* session) {
    SSL_free(session->ssl);
    SSL_CTX_free(session->context);
    X509_free(session->failedCertificate);
    delete session;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const KelvaroTlsApi* kelvaro_tls_api(void) {
    static const KelvaroTlsApi api = {Start,   Handshake, Read,    Write,       CloseNotify,
                                      Failure, Agreed,    Version, SystemError, End};
    return &api;
}

// The TLS module: OpenSSL client sessions on sockets the program has connected, driven
// non-blocking by the program's event loop. Built as its own shared module, loaded only when TLS
// is asked for; it speaks to the program through the plain C of tls/interface.h alone.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "net/module_stamp.h"
#include "tls/interface.h"
#include "tls/made_once.h"
#include "tls/openssl_certificate_facts.h"
#include "tls/openssl_client_certificate.h"
#include "tls/openssl_memory.h"
#include "tls/openssl_offer.h"
#include "tls/openssl_session.h"
#include "tls/openssl_socket.h"
#include "tls/openssl_trust.h"
#include "tls/openssl_words.h"
#include "words/say.h"

namespace {

int SessionIndex() {
    return MadeOnce([] { return SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr); }, -1);
}

}  // namespace

KelvaroTls& SessionOf(const SSL* ssl) {
    return *static_cast<KelvaroTls*>(SSL_get_ex_data(ssl, SessionIndex()));
}

bool AttachSession(SSL* ssl, KelvaroTls& session) {
    return SessionIndex() >= 0 && SSL_set_ex_data(ssl, SessionIndex(), &session) == 1;
}

namespace {

size_t Put(std::string_view sText, char* sOut, size_t iSize) {
    if (iSize == 0) return 0;
    const size_t iLength = std::min(sText.size(), iSize - 1);
    std::memcpy(sOut, sText.data(), iLength);
    sOut[iLength] = '\0';
    return iLength;
}

// Whether OpenSSL failed to allocate, or its error queue says anywhere that memory ran out,
// whatever it was doing at the time; empties the queue.
bool QueueSaysMemoryRanOut() {
    bool bRanOut = AllocationFailed();
    for (unsigned long error; (error = ERR_get_error()) != 0;) {
        if (ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE) bRanOut = true;
    }
    return bRanOut;
}

// A check that could not allocate is no finding on the certificate.
bool MemoryRanOut(const KelvaroTls& session) {
    return QueueSaysMemoryRanOut() || session.iVerifyError == X509_V_ERR_OUT_OF_MEM;
}

// Why a call failed, said once: the check's findings first, then what the service did.
int Fail(KelvaroTls& session, int iResult) {
    const int error = SSL_get_error(session.ssl, iResult);
    const int iErrno = errno;
    const unsigned long first = ERR_peek_error();
    // Each failure is its own: an alert read after a failed write is TLS, not the write's errno.
    session.iSystemError = 0;
    session.bCloseNotifyDone = true;
    if (MemoryRanOut(session)) {
        session.iSystemError = ENOMEM;
        session.sFailure = std::strerror(ENOMEM);
        return KELVARO_TLS_NO_MEMORY;
    }
    if (session.iVerifyError == X509_V_OK && error == SSL_ERROR_SYSCALL && iErrno != 0) {
        session.iSystemError = iErrno;
        session.sFailure = std::strerror(iErrno);
    } else {
        session.sFailure = WhyFailed(session, first);
        session.bPlainAnswer = !session.bHandshakeDone && IsPlainText(first);
    }
    return KELVARO_TLS_FAILED;
}

// Nothing thrown in here may cross the C interface: the program has a runtime of its own, and
// an exception unwinding into it would end it. Memory is all the module's C++ can run out of.
// An allocation that failed inside OpenSSL, even one the cushion made good, ends the session as
// memory's: what OpenSSL did without it cannot be trusted.
template <typename Call>
int Guarded(KelvaroTls& session, Call call) {
    try {
        const int status = call();
        if (!AllocationFailed()) return status;
    } catch (...) {
    }
    session.iSystemError = ENOMEM;
    session.sFailure = std::strerror(ENOMEM);
    session.bCloseNotifyDone = true;
    ERR_clear_error();
    return KELVARO_TLS_NO_MEMORY;
}

// Called only when no client certificate was given; that one was asked for explains a refusal.
int CertificateAsked(SSL* ssl, X509**, EVP_PKEY**) {
    SessionOf(ssl).bCertificateAsked = true;
    return 0;
}

void SetUpContext(KelvaroTls& session, const KelvaroTlsSettings& settings, std::string& sWhy) {
    if (!SetTheOffer(session.context, settings, sWhy)) return;
    SSL_CTX_set_mode(session.context,
                     SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    // A service that asks to renegotiate is refused rather than followed.
    SSL_CTX_set_options(session.context, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_client_cert_cb(session.context, CertificateAsked);
    if (settings.sCertificateFile != nullptr) {
        NoteTheCertificateSent(session.context);
        const ClientFiles files{.sCertificateFile = settings.sCertificateFile,
                                .sKeyFile = settings.sKeyFile,
                                .sPassphrase = settings.sPassphrase};
        if (!UseClientCertificate(session.context, files, sWhy)) return;
    }
    if (session.bCheck) LoadTrust(session, settings, sWhy);
}

// The session's SSL on the socket; false when memory ran out or the name cannot be sent.
bool SetUpSession(KelvaroTls& session, int fd, const KelvaroTlsSettings& settings,
                  std::string& sWhy) {
    session.ssl = SSL_new(session.context);
    const BIO_METHOD* const socket = SocketWithoutSignals();
    BIO* const bio = session.ssl != nullptr && socket != nullptr ? BIO_new(socket) : nullptr;
    if (bio == nullptr) return false;
    BIO_set_fd(bio, fd, BIO_NOCLOSE);
    if (BIO_set_app_data(bio, &session) != 1) {
        BIO_free(bio);
        return false;
    }
    SSL_set_bio(session.ssl, bio, bio);
    if (!AttachSession(session.ssl, session)) return false;
    SSL_set_connect_state(session.ssl);
    if (settings.sServerName != nullptr &&
        SSL_set_tlsext_host_name(session.ssl, settings.sServerName) != 1) {
        if (!MemoryRanOut(session))
            sWhy = words::Say("cannot send %1 as the server name", {settings.sServerName});
        return false;
    }
    if (!session.bCheck) {
        SSL_set_verify(session.ssl, SSL_VERIFY_NONE, nullptr);
        return true;
    }
    return SetCheck(session, settings);
}

// OpenSSL's own set-up, made before the first context where its failure can be seen: left to
// happen inside SSL_CTX_new, an allocation that fails there leaves OpenSSL 3.0 with a lock it
// never made, which the same call then takes (SIGSEGV). OpenSSL never runs it a second time, so a
// failure stands for the rest of the run, and is memory's.
bool OpenSslSetUp() {
    static const bool bSetUp =
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                         nullptr) == 1;
    return bSetUp;
}

KelvaroTls* StartSession(int fd, const KelvaroTlsSettings& settings, std::string& sWhy) {
    if (!OpenSslSetUp()) return nullptr;
    auto session = std::make_unique<KelvaroTls>();
    session->bCheck = settings.bCheck != 0;
    session->bStrict = settings.bNotStrict == 0;
    session->sAlpnOffered = settings.sAlpn != nullptr ? settings.sAlpn : "";
    session->sName = settings.sServerName != nullptr ? settings.sServerName
                     : settings.sAddress != nullptr  ? settings.sAddress
                                                     : "";
    session->context = SSL_CTX_new(TLS_client_method());
    if (session->context != nullptr) SetUpContext(*session, settings, sWhy);
    const bool bMade =
        session->context != nullptr && sWhy.empty() && SetUpSession(*session, fd, settings, sWhy);
    if (bMade && !AllocationFailed()) return session.release();
    SSL_free(session->ssl);
    SSL_CTX_free(session->context);
    return nullptr;
}

// What the failure is told as: ENOMEM is memory's, whatever failed.
// What a refused certificate was refused for.
int RefusedFor(int iVerifyError) {
    switch (iVerifyError) {
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return KELVARO_TLS_REFUSED_FOR_ISSUER;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return KELVARO_TLS_REFUSED_FOR_NAME;
        case X509_V_ERR_PATHLEN_INVALID_FOR_NON_CA:
        case X509_V_ERR_PATHLEN_WITHOUT_KU_KEY_CERT_SIGN:
        case X509_V_ERR_KU_KEY_CERT_SIGN_INVALID_FOR_NON_CA:
        case X509_V_ERR_ISSUER_NAME_EMPTY:
        case X509_V_ERR_SUBJECT_NAME_EMPTY:
        case X509_V_ERR_MISSING_AUTHORITY_KEY_IDENTIFIER:
        case X509_V_ERR_MISSING_SUBJECT_KEY_IDENTIFIER:
        case X509_V_ERR_EMPTY_SUBJECT_ALT_NAME:
        case X509_V_ERR_EMPTY_SUBJECT_SAN_NOT_CRITICAL:
        case X509_V_ERR_CA_BCONS_NOT_CRITICAL:
        case X509_V_ERR_AUTHORITY_KEY_IDENTIFIER_CRITICAL:
        case X509_V_ERR_SUBJECT_KEY_IDENTIFIER_CRITICAL:
        case X509_V_ERR_CA_CERT_MISSING_KEY_USAGE:
        case X509_V_ERR_EXTENSIONS_REQUIRE_VERSION_3:
        case X509_V_ERR_EC_KEY_EXPLICIT_PARAMS:
        case X509_V_ERR_SIGNATURE_ALGORITHM_INCONSISTENCY:
            return KELVARO_TLS_REFUSED_FOR_STRICT;
        default:
            return KELVARO_TLS_REFUSED_FOR_OTHER;
    }
}

void Tell(KelvaroTlsFailure& failure, std::string_view sWords, int iSystemError,
          int iVerifyError = X509_V_OK, bool bPlainAnswer = false) {
    failure.status = iSystemError == ENOMEM ? KELVARO_TLS_NO_MEMORY : KELVARO_TLS_FAILED;
    failure.iSystemError = iSystemError;
    failure.bCertificateRefused = iVerifyError != X509_V_OK ? 1 : 0;
    failure.iRefusedFor = iVerifyError != X509_V_OK ? RefusedFor(iVerifyError) : 0;
    failure.bPlainAnswer = bPlainAnswer ? 1 : 0;
    Put(sWords, failure.sWords, sizeof failure.sWords);
}

KelvaroTls* Start(int fd, const KelvaroTlsSettings* settings, KelvaroTlsFailure* failure) {
    ERR_clear_error();
    // OpenSSL goes on after some allocations fail, to fail later in other words (a decode
    // error): once one has, the session's failure is memory's.
    ForgetAllocationFailure();
    try {
        std::string sWhy;
        if (KelvaroTls* session = StartSession(fd, *settings, sWhy)) return session;
        // Whatever failed without a word of its own could not allocate.
        const bool bNoMemory = QueueSaysMemoryRanOut() || sWhy.empty();
        Tell(*failure, bNoMemory ? std::strerror(ENOMEM) : sWhy, bNoMemory ? ENOMEM : 0);
    } catch (...) {
        Tell(*failure, std::strerror(ENOMEM), ENOMEM);
    }
    ERR_clear_error();
    return nullptr;
}

// What a call that did not complete waits for, or its failure.
int Unfinished(KelvaroTls& session, int error, int iResult) {
    if (error == SSL_ERROR_WANT_READ) return KELVARO_TLS_WANT_READ;
    if (error == SSL_ERROR_WANT_WRITE) return KELVARO_TLS_WANT_WRITE;
    return Fail(session, iResult);
}

// Each call starts with an empty error queue, so that nothing left by an earlier one is taken
// for its failure, and with a fresh budget of input.
void BeginCall(KelvaroTls& session) {
    ERR_clear_error();
    errno = 0;
    session.iInputBudget = kInputPerCall;
}

int Handshake(KelvaroTls* session) {
    return Guarded(*session, [session] {
        BeginCall(*session);
        const int iResult = SSL_do_handshake(session->ssl);
        if (iResult == 1) {
            session->bHandshakeDone = true;
            return static_cast<int>(KELVARO_TLS_DONE);
        }
        return Unfinished(*session, SSL_get_error(session->ssl, iResult), iResult);
    });
}

int ReadStatus(KelvaroTls& session) {
    const int error = SSL_get_error(session.ssl, 0);
    if (error == SSL_ERROR_ZERO_RETURN) return KELVARO_TLS_CLOSED;
    if (error == SSL_ERROR_SSL &&
        ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        session.bCloseNotifyDone = true;
        return KELVARO_TLS_EOF;
    }
    return Unfinished(session, error, 0);
}

long Read(KelvaroTls* session, char* bytes, size_t iSize, int* status) {
    long iRead = -1;
    *status = Guarded(*session, [&] {
        BeginCall(*session);
        size_t iGot = 0;
        if (SSL_read_ex(session->ssl, bytes, iSize, &iGot) != 1) return ReadStatus(*session);
        iRead = static_cast<long>(iGot);
        return static_cast<int>(KELVARO_TLS_DONE);
    });
    return *status == KELVARO_TLS_DONE ? iRead : -1;
}

long Write(KelvaroTls* session, const char* bytes, size_t iSize, int* status) {
    long iWritten = -1;
    *status = Guarded(*session, [&] {
        BeginCall(*session);
        size_t iDone = 0;
        if (SSL_write_ex(session->ssl, bytes, iSize, &iDone) != 1) {
            return Unfinished(*session, SSL_get_error(session->ssl, 0), 0);
        }
        iWritten = static_cast<long>(iDone);
        return static_cast<int>(KELVARO_TLS_DONE);
    });
    return *status == KELVARO_TLS_DONE ? iWritten : -1;
}

size_t Pending(KelvaroTls* session) {
    const int iPending = SSL_pending(session->ssl);
    return iPending > 0 ? static_cast<size_t>(iPending) : 0;
}

// The alert is queued inside OpenSSL when the socket cannot take it: asked again, SSL_shutdown
// sends what it queued rather than a second alert.
int CloseNotify(KelvaroTls* session) {
    if (!session->bHandshakeDone || session->bCloseNotifyDone) return KELVARO_TLS_DONE;
    BeginCall(*session);
    if (SSL_shutdown(session->ssl) >= 0) {
        session->bCloseNotifyDone = true;
        return KELVARO_TLS_DONE;
    }
    const int error = SSL_get_error(session->ssl, -1);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_WRITE) return KELVARO_TLS_WANT_WRITE;
    // The connection is gone or failed: there is nobody left to tell.
    session->bCloseNotifyDone = true;
    return KELVARO_TLS_DONE;
}

void Failure(KelvaroTls* session, KelvaroTlsFailure* failure) {
    Tell(*failure, session->sFailure, session->iSystemError, session->iVerifyError,
         session->bPlainAnswer);
}

// Words made in C++, which may run out of memory: then none.
template <typename Words>
size_t PutWords(char* sOut, size_t iSize, Words words) {
    try {
        return Put(words(), sOut, iSize);
    } catch (...) {
        return Put({}, sOut, iSize);
    }
}

size_t Agreed(KelvaroTls* session, char* sOut, size_t iSize) {
    return PutWords(sOut, iSize, [session] { return AgreedOf(*session); });
}

size_t Chain(KelvaroTls* session, char* sOut, size_t iSize) {
    return PutWords(sOut, iSize, [session] { return ChainOf(*session); });
}

size_t ChainPem(KelvaroTls* session, char* sOut, size_t iSize) {
    return PutWords(sOut, iSize, [session] { return ChainPemOf(*session); });
}

size_t ClientCertificate(KelvaroTls* session, char* sOut, size_t iSize) {
    return PutWords(sOut, iSize, [session] { return ClientCertificateOf(*session); });
}

size_t Version(KelvaroTls* session, char* sOut, size_t iSize) {
    return PutWords(sOut, iSize, [session] { return VersionOf(session->ssl); });
}

// Memory that runs out here is said by Start, which reads the same files.
int KeyLocked(const char* sCertificateFile, const char* sKeyFile) {
    try {
        return ClientKeyLocked({.sCertificateFile = sCertificateFile, .sKeyFile = sKeyFile}) ? 1
                                                                                             : 0;
    } catch (...) {
        return 0;
    }
}

void End(KelvaroTls* session) {
    SSL_free(session->ssl);
    SSL_CTX_free(session->context);
    X509_free(session->failedCertificate);
    delete session;
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const KelvaroModuleStamp kelvaro_module_stamp = {KELVARO_TLS_INTERFACE, sizeof(KelvaroTlsApi)};

extern "C" __attribute__((visibility("default"))) const KelvaroTlsApi* kelvaro_tls_api(void) {
    static const KelvaroTlsApi api = {Start,       Handshake,         Read,      Write,   Pending,
                                      CloseNotify, Failure,           Agreed,    Version, Chain,
                                      ChainPem,    ClientCertificate, KeyLocked, End};
    return &api;
}

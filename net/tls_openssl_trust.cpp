#include "net/tls_openssl_trust.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the first failure the check finds, with the certificate it found it on: OpenSSL's own
// words for it name neither.
int Verified(int bOk, X509_STORE_CTX* store) {
    auto* const ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    KelvaroTls& session = SessionOf(ssl);
    if (!bOk && session.iVerifyError == X509_V_OK) {
        session.iVerifyError = X509_STORE_CTX_get_error(store);
        session.failedCertificate = X509_STORE_CTX_get_current_cert(store);
        if (session.failedCertificate != nullptr) X509_up_ref(session.failedCertificate);
    }
    return bOk;
}

void ForgetFailure(KelvaroTls& session) {
    session.iVerifyError = X509_V_OK;
    X509_free(session.failedCertificate);
    session.failedCertificate = nullptr;
}

bool IsUntrusted(int error) {
    return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
           error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN || error == X509_V_ERR_CERT_UNTRUSTED;
}

// The check again, from the start, on a context of its own with all that OpenSSL gave the first:
// one context checks only once.
int VerifyAgain(X509_STORE_CTX* given) {
    X509_STORE_CTX* const again = X509_STORE_CTX_new();
    int iResult =
        X509_STORE_CTX_init(again, X509_STORE_CTX_get0_store(given),
                            X509_STORE_CTX_get0_cert(given), X509_STORE_CTX_get0_untrusted(given));
    if (iResult == 1) {
        const int sslIndex = SSL_get_ex_data_X509_STORE_CTX_idx();
        X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(again), X509_STORE_CTX_get0_param(given));
        X509_STORE_CTX_set_ex_data(again, sslIndex, X509_STORE_CTX_get_ex_data(given, sslIndex));
        X509_STORE_CTX_set_verify_cb(again, X509_STORE_CTX_get_verify_cb(given));
        iResult = X509_verify_cert(again);
        X509_STORE_CTX_set_error(given, X509_STORE_CTX_get_error(again));
        X509_STORE_CTX_set0_verified_chain(given, X509_STORE_CTX_get1_chain(again));
    }
    X509_STORE_CTX_free(again);
    return iResult;
}

// The chain is checked against the hashed folder and -f's file first. The file SSL_CERT_FILE
// names, often the whole system's bundle that takes tens of milliseconds to read, is read only
// when those cannot complete it, and the check is then made again.
int VerifyChain(X509_STORE_CTX* given, void* arg) {
    KelvaroTls& session = *static_cast<KelvaroTls*>(arg);
    const int iResult = X509_verify_cert(given);
    if (iResult == 1 || session.sBundle.empty() || session.bBundleLoaded ||
        !IsUntrusted(session.iVerifyError)) {
        return iResult;
    }
    session.bBundleLoaded = true;
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(session.context), session.sBundle.c_str()) !=
        1) {
        ERR_clear_error();
        return iResult;
    }
    ForgetFailure(session);
    return VerifyAgain(given);
}

}  // namespace

bool LoadTrust(KelvaroTls& session, const KelvaroTlsSettings& settings, std::string& sWhy) {
    // The hashed folder opens only the files a check needs.
    const char* const folder = std::getenv(X509_get_default_cert_dir_env());
    SSL_CTX_load_verify_dir(session.context,
                            folder != nullptr ? folder : X509_get_default_cert_dir());
    if (const char* file = std::getenv(X509_get_default_cert_file_env())) session.sBundle = file;
    SSL_CTX_set_cert_verify_callback(session.context, VerifyChain, &session);
    ERR_clear_error();
    if (settings.sTrustFile == nullptr) return true;
    errno = 0;
    if (SSL_CTX_load_verify_file(session.context, settings.sTrustFile) == 1) return true;
    const char* const sReason = ERR_reason_error_string(ERR_get_error());
    sWhy = std::string("cannot use the certificates in ") + settings.sTrustFile + ": " +
           (errno != 0           ? std::strerror(errno)
            : sReason != nullptr ? sReason
                                 : "it holds none");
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

#include "tls/openssl_trust.h"

#include "tls/openssl_hashed_folders.h"
#include "tls/openssl_memory.h"
#include "tls/openssl_pem_file.h"
#include "words/say.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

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
        // A finding made without the memory to make it is none: "key too weak" from a key whose
        // size could not be read, for one.
        session.iVerifyError =
            AllocationFailed() || ERR_GET_REASON(ERR_peek_last_error()) == ERR_R_MALLOC_FAILURE
                ? X509_V_ERR_OUT_OF_MEM
                : X509_STORE_CTX_get_error(store);
        session.iVerifyDepth = X509_STORE_CTX_get_error_depth(store);
        session.failedCertificate = X509_STORE_CTX_get_current_cert(store);
        if (session.failedCertificate != nullptr) X509_up_ref(session.failedCertificate);
    }
    return bOk;
}

void ForgetFailure(KelvaroTls& session) {
    session.iVerifyError = X509_V_OK;
    session.iVerifyDepth = 0;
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

// The chain is checked against the hashed folder and -f's file first. The bundle file
// (SSL_CERT_FILE, or the system's own, which is all some systems have), often the whole system's
// trust that takes tens of milliseconds to read, is read only when those cannot complete it, and
// the check is then made again.
int VerifyChainWithBundle(X509_STORE_CTX* given, KelvaroTls& session) {
    const int iResult = X509_verify_cert(given);
    if (iResult == 1 || session.sBundle.empty() || session.bBundleLoaded ||
        !IsUntrusted(session.iVerifyError)) {
        return iResult;
    }
    session.bBundleLoaded = true;
    // A system without a bundle file is no failure of its own; one that could not be used is.
    struct stat status {};
    if (stat(session.sBundle.c_str(), &status) != 0 && errno == ENOENT) return iResult;
    std::string sWhy;
    if (!LoadPemFile(SSL_CTX_get_cert_store(session.context), session.sBundle, sWhy)) {
        if (session.sRefusedTrust.empty()) {
            session.sRefusedTrust = session.sBundle + " was not read: " + sWhy;
        }
        ERR_clear_error();
        return iResult;
    }
    ForgetFailure(session);
    return VerifyAgain(given);
}

int VerifyChain(X509_STORE_CTX* given, void* arg) {
    return WithoutExceptions(
        0, [&] { return VerifyChainWithBundle(given, *static_cast<KelvaroTls*>(arg)); });
}

}  // namespace

bool LoadTrust(KelvaroTls& session, const KelvaroTlsSettings& settings, std::string& sWhy) {
    const char* const folders = std::getenv(X509_get_default_cert_dir_env());
    if (!LookInHashedFolders(session, folders != nullptr ? folders : X509_get_default_cert_dir())) {
        return false;
    }
    const char* const bundle = std::getenv(X509_get_default_cert_file_env());
    session.sBundle = bundle != nullptr ? bundle : X509_get_default_cert_file();
    SSL_CTX_set_cert_verify_callback(session.context, VerifyChain, &session);
    ERR_clear_error();
    if (settings.sTrustFile == nullptr) return true;
    std::string sReason;
    if (LoadPemFile(SSL_CTX_get_cert_store(session.context), settings.sTrustFile, sReason)) {
        return true;
    }
    // Left in the queue: memory that ran out is told from a file that is wrong by it.
    sWhy = words::Say("cannot use the certificates in %1: %2", {settings.sTrustFile, sReason});
    return false;
}

bool SetCheck(KelvaroTls& session, const KelvaroTlsSettings& settings) {
    SSL_set_verify(session.ssl, SSL_VERIFY_PEER, Verified);
    X509_VERIFY_PARAM* const check = SSL_get0_param(session.ssl);
    // A name is checked against the names the certificate is for, never its subject's common
    // name; the chain as RFC 5280 has it; and a certificate the user trusts may anchor a chain
    // even when it is not a root.
    X509_VERIFY_PARAM_set_hostflags(
        check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    X509_VERIFY_PARAM_set_flags(
        check, X509_V_FLAG_PARTIAL_CHAIN | (session.bStrict ? X509_V_FLAG_X509_STRICT : 0));
    if (settings.sServerName != nullptr) {
        return X509_VERIFY_PARAM_set1_host(check, settings.sServerName, 0) == 1;
    }
    if (settings.sAddress != nullptr)
        return X509_VERIFY_PARAM_set1_ip_asc(check, settings.sAddress) == 1;
    return true;
}

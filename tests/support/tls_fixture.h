#pragma once

// Certificates made when the tests run, with the OpenSSL API, and a TLS service on 127.0.0.1
// that a test starts: no file of keys is kept, and no clock is changed for a date out of range.

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <netinet/tcp.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "tests/support/local_server.h"
#include "tests/support/test_path.h"

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// A key and a certificate for it.
struct Identity {
    Key key;
    Certificate certificate;
};

struct CertificateRequest {
    std::string sCommonName = {};
    std::string sAlternativeNames = {};  // as openssl writes them: "DNS:localhost,IP:127.0.0.1"
    long iValidFromDays = -1;            // from now
    long iValidUntilDays = 30;
    bool bAuthority = false;
    // What a strict check requires and a careless CA leaves out.
    bool bKeyIdentifiers = true;
    bool bCriticalConstraints = true;
    bool bKeyUsage = true;  // a CA's; openssl req -x509 with Debian's configuration leaves it out
    // What no CA should issue: the alternative names twice, and a comment that makes the
    // certificate as large as it likes.
    bool bAlternativeNamesTwice = false;
    std::size_t iCommentBytes = 0;
};

inline Identity Issue(const CertificateRequest& request, const Identity* issuer) {
    Identity made{Key(EVP_EC_gen("P-256")), Certificate(X509_new())};
    X509* const certificate = made.certificate.get();
    X509_set_version(certificate, 2);
    static long iSerial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), iSerial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate), request.iValidFromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), request.iValidUntilDays * 86400);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME* const name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.sCommonName.c_str()),
                               -1, -1, 0);
    X509* const signer = issuer != nullptr ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    X509V3_CTX context;
    X509V3_set_ctx(&context, signer, certificate, nullptr, nullptr, 0);
    const auto extend = [&](int nid, const std::string& value) {
        X509_EXTENSION* const extension =
            X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    };
    extend(NID_basic_constraints, !request.bAuthority            ? "CA:FALSE"
                                  : request.bCriticalConstraints ? "critical,CA:TRUE"
                                                                 : "CA:TRUE");
    // The key identifiers RFC 5280 asks for.
    if (request.bKeyIdentifiers) {
        extend(NID_subject_key_identifier, "hash");
        if (issuer != nullptr) extend(NID_authority_key_identifier, "keyid:always");
    }
    if (request.bAuthority && request.bKeyUsage) {
        extend(NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    if (!request.sAlternativeNames.empty()) extend(NID_subject_alt_name, request.sAlternativeNames);
    if (request.bAlternativeNamesTwice) extend(NID_subject_alt_name, request.sAlternativeNames);
    if (request.iCommentBytes != 0) {
        extend(NID_netscape_comment, std::string(request.iCommentBytes, 'x'));
    }
    X509_sign(certificate, issuer != nullptr ? issuer->key.get() : made.key.get(), EVP_sha256());
    return made;
}

// A key as a PEM file of the test's, after the certificate when one is given, and encrypted with
// a passphrase when sPassphrase is not empty.
inline std::string WriteKeyPem(const Identity& identity, const std::string& sName,
                               bool bWithCertificate, const std::string& sPassphrase = {}) {
    const std::string sPath = TestPath(sName);
    FILE* const file = std::fopen(sPath.c_str(), "w");
    if (bWithCertificate) PEM_write_X509(file, identity.certificate.get());
    if (sPassphrase.empty()) {
        PEM_write_PrivateKey(file, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    } else {
        PEM_write_PKCS8PrivateKey(file, identity.key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                  const_cast<char*>(sPassphrase.c_str()));
    }
    std::fclose(file);
    // A key is its owner's alone, as ssh-keygen and openssl genpkey under umask 077 leave it.
    chmod(sPath.c_str(), 0600);
    return sPath;
}

// The identity as PKCS#12, under sPassphrase (which may be empty), as openssl pkcs12 -export
// makes one.
inline std::string WritePkcs12(const Identity& identity, const std::string& sName,
                               const std::string& sPassphrase) {
    const std::string sPath = TestPath(sName);
    PKCS12* const bundle = PKCS12_create(sPassphrase.c_str(), "client", identity.key.get(),
                                         identity.certificate.get(), nullptr, 0, 0, 0, 0, 0);
    FILE* const file = std::fopen(sPath.c_str(), "wb");
    i2d_PKCS12_fp(file, bundle);
    std::fclose(file);
    PKCS12_free(bundle);
    chmod(sPath.c_str(), 0600);
    return sPath;
}

// The certificate, or the key (as PKCS#8, encrypted when a passphrase is given), in DER.
inline std::string WriteDerCertificate(const X509* certificate, const std::string& sName) {
    const std::string sPath = TestPath(sName);
    FILE* const file = std::fopen(sPath.c_str(), "wb");
    i2d_X509_fp(file, const_cast<X509*>(certificate));
    std::fclose(file);
    return sPath;
}

inline std::string WriteDerKey(const Identity& identity, const std::string& sName,
                               const std::string& sPassphrase = {}) {
    const std::string sPath = TestPath(sName);
    FILE* const file = std::fopen(sPath.c_str(), "wb");
    if (sPassphrase.empty()) {
        i2d_PKCS8PrivateKey_fp(file, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    } else {
        i2d_PKCS8PrivateKey_fp(file, identity.key.get(), EVP_aes_256_cbc(), nullptr, 0, nullptr,
                               const_cast<char*>(sPassphrase.c_str()));
    }
    std::fclose(file);
    chmod(sPath.c_str(), 0600);
    return sPath;
}

// A certificate as a PEM file of the test's.
inline std::string WritePem(const X509* certificate, const std::string& sName) {
    const std::string sPath = TestPath(sName);
    FILE* const file = std::fopen(sPath.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
    return sPath;
}

// What the service saw of the client, for a test to read once the connection has ended.
struct ServiceSaw {
    std::mutex mutex;
    std::string sServerName;  // the SNI the client sent; empty when none
    bool bHandshakeDone = false;
    std::string sClientSubject;  // the client certificate's subject, as OpenSSL writes it
};

// A TLS service on 127.0.0.1: each connection's handshake, then the test's handler.
class TlsServer {
  public:
    struct Options {
        const Identity* identity = nullptr;
        const Identity* chain = nullptr;  // a certificate sent after the service's own
        int iMostVersion = 0;             // TLS1_2_VERSION for a service that speaks no TLS 1.3
        // The application protocols the service speaks, in ALPN's wire format (each after its
        // length); it agrees on the first of the client's it has, or on none.
        std::string sAlpn = {};
        bool bClientCertificate = false;
        const Identity* clientAuthority = nullptr;  // what a client certificate is checked by
        int iReceiveBuffer = 0;
        // The plain conversation before the handshake, as a service with STARTTLS has it: the
        // handshake follows when it returns true.
        std::function<bool(int client)> plainFirst = {};
    };
    using Handler = std::function<void(SSL* ssl, int client)>;

    TlsServer(const Options& options, Handler handler)
        : options_(options),
          handler_(std::move(handler)),
          server_([this](int client) { Serve(client); }, options.iReceiveBuffer) {
        // OpenSSL writes with write(2): a client that has gone must not end the tests.
        std::signal(SIGPIPE, SIG_IGN);
    }

    int Port() const { return server_.Port(); }
    void Stop() { server_.Stop(); }
    ServiceSaw saw;

  private:
    static int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outLength,
                          const unsigned char* offered, unsigned int iOffered, void* arg) {
        const auto* const options = static_cast<const Options*>(arg);
        unsigned char* chosen = nullptr;
        const int result = SSL_select_next_proto(
            &chosen, outLength, reinterpret_cast<const unsigned char*>(options->sAlpn.data()),
            static_cast<unsigned int>(options->sAlpn.size()), offered, iOffered);
        *out = chosen;
        return result == OPENSSL_NPN_NEGOTIATED ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_NOACK;
    }

    static int RememberServerName(SSL* ssl, int*, void* arg) {
        auto* const saw = static_cast<ServiceSaw*>(arg);
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        const std::lock_guard lock(saw->mutex);
        saw->sServerName = name != nullptr ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }

    void Serve(int client) {
        if (options_.plainFirst && !options_.plainFirst(client)) return;
        SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, options_.identity->certificate.get());
        SSL_CTX_use_PrivateKey(context, options_.identity->key.get());
        if (options_.chain != nullptr) {
            SSL_CTX_add1_chain_cert(context, options_.chain->certificate.get());
        }
        if (options_.iMostVersion != 0)
            SSL_CTX_set_max_proto_version(context, options_.iMostVersion);
        if (!options_.sAlpn.empty()) SSL_CTX_set_alpn_select_cb(context, SelectAlpn, &options_);
        SSL_CTX_set_tlsext_servername_callback(context, RememberServerName);
        SSL_CTX_set_tlsext_servername_arg(context, &saw);
        if (options_.bClientCertificate) {
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
        if (options_.clientAuthority != nullptr) {
            X509_STORE_add_cert(SSL_CTX_get_cert_store(context),
                                options_.clientAuthority->certificate.get());
        }
        // Records go out as they are flushed: held back behind the tickets sent after the
        // handshake, a reply would be lost to a reset that followed it.
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SSL* const ssl = SSL_new(context);
        // What the service writes goes out when it flushes, all records of a write at once, as
        // one write of a plain service would: a block then means the same on both.
        BIO* const writing = BIO_push(BIO_new(BIO_f_buffer()), BIO_new_socket(client, BIO_NOCLOSE));
        BIO_set_write_buffer_size(writing, 1 << 17);
        SSL_set_bio(ssl, BIO_new_socket(client, BIO_NOCLOSE), writing);
        if (SSL_accept(ssl) == 1) {
            {
                const std::lock_guard lock(saw.mutex);
                saw.bHandshakeDone = true;
                if (X509* const theirs = SSL_get1_peer_certificate(ssl)) {
                    char sSubject[256];
                    X509_NAME_oneline(X509_get_subject_name(theirs), sSubject, sizeof sSubject);
                    saw.sClientSubject = sSubject;
                    X509_free(theirs);
                }
            }
            handler_(ssl, client);
        }
        ERR_clear_error();
        SSL_free(ssl);
        SSL_CTX_free(context);
    }

    Options options_;
    Handler handler_;
    LocalServer server_;
};

// Blocking reads and writes for handlers.
inline std::string TlsReadAtLeast(SSL* ssl, std::size_t count) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < count) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

inline void TlsWriteAll(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (sent <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    BIO_flush(SSL_get_wbio(ssl));
}

// Says close_notify, as a service that is done sending does.
inline void TlsCloseNotify(SSL* ssl) {
    SSL_shutdown(ssl);
    BIO_flush(SSL_get_wbio(ssl));
}

// A folder of trusted certificates under their subject hashes, as the system's is.
inline std::string HashedFolder(X509* certificate, const std::string& sName) {
    const std::string sFolder = TestPath(sName);
    mkdir(sFolder.c_str(), 0700);
    char sHash[16];
    std::snprintf(sHash, sizeof sHash, "%08lx.0", X509_subject_name_hash(certificate));
    WritePem(certificate, sName + "/" + sHash);
    return sFolder;
}

// The tests' own CA, its certificate in a PEM file, and a trust folder with nothing in it, to stand
// for the machine's own store: no case is decided by what this machine happens to trust. Made
// once a process.
struct TestAuthority {
    Identity authority = Issue({.sCommonName = "Kelvaro Test CA", .bAuthority = true}, nullptr);
    std::string sAuthorityFile = WritePem(authority.certificate.get(), "tls_ca.pem");
    std::string sEmptyFolder = [] {
        const std::string sFolder = TestPath("trust_nothing");
        mkdir(sFolder.c_str(), 0700);
        return sFolder;
    }();

    Identity Leaf(CertificateRequest request) const { return Issue(request, &authority); }
};

inline const TestAuthority& TheTestAuthority() {
    static const TestAuthority made;
    return made;
}

// A service's handler that reads a request, answers it, and waits for the client to go.
inline void AnswersOnce(SSL* ssl, int) {
    TlsReadAtLeast(ssl, 1);
    TlsWriteAll(ssl, "reply\r\n");
    TlsReadAtLeast(ssl, std::string::npos);
}

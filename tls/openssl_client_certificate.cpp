#include "tls/openssl_client_certificate.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <memory>
#include <string_view>

#include "tls/openssl_pem_file.h"
#include "tls/openssl_session.h"

namespace {

bool IsEncrypted(const std::string& bytes) {
    return bytes.find("ENCRYPTED PRIVATE KEY") != std::string::npos ||
           bytes.find("Proc-Type: 4,ENCRYPTED") != std::string::npos;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

Bio Reading(const std::string& bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

bool UseCertificates(SSL_CTX* context, const std::string& bytes, const std::string& sFile,
                     std::string& sWhy) {
    bool bFirst = true;
    bool bUsed = true;
    ForEachCertificate(bytes, [&](X509* certificate) {
        bUsed = bUsed && (bFirst ? SSL_CTX_use_certificate(context, certificate)
                                 : SSL_CTX_add1_chain_cert(context, certificate)) == 1;
        bFirst = false;
    });
    if (bFirst) sWhy = sFile + " holds no certificate";
    return !bFirst && bUsed;
}

bool UseKey(SSL_CTX* context, const std::string& bytes, const std::string& sFile,
            std::string& sWhy) {
    if (IsEncrypted(bytes)) {
        // The plain key is written readable by its owner alone.
        sWhy = "the key in " + sFile +
               " is encrypted, and kelvaro asks for no passphrase: give it without one "
               "((umask 077; openssl pkey -in " +
               sFile + " -out key.pem))";
        return false;
    }
    const Bio file = Reading(bytes);
    EVP_PKEY* const key = file != nullptr
                              ? PEM_read_bio_PrivateKey(file.get(), nullptr, NoPassphrase, nullptr)
                              : nullptr;
    if (key == nullptr) {
        sWhy = sFile + " holds no private key";
        return false;
    }
    ERR_clear_error();
    const bool bMatches =
        SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    EVP_PKEY_free(key);
    if (!bMatches) sWhy = "the key in " + sFile + " is not the client certificate's";
    return bMatches;
}

void OnMessage(int bWritten, int, int iContentType, const void* message, size_t iLength, SSL* ssl,
               void*) {
    const bool bCertificate = bWritten != 0 && iContentType == SSL3_RT_HANDSHAKE && iLength > 0 &&
                              static_cast<const unsigned char*>(message)[0] == SSL3_MT_CERTIFICATE;
    if (bCertificate) SessionOf(ssl).bCertificateSent = true;
}

}  // namespace

namespace {

// A file's bytes that may hold a private key, wiped once OpenSSL has what it needs of them.
struct KeyBytes {
    std::string bytes;
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

constexpr std::string_view kHeld = "certificate chain with its key";

}  // namespace

bool UseClientCertificate(SSL_CTX* context, const char* sCertificateFile, const char* sKeyFile,
                          std::string& sWhy) {
    KeyBytes certificates;
    if (!ReadPemFile(sCertificateFile, certificates.bytes, sWhy, kHeld)) {
        sWhy = std::string(sCertificateFile) + ": " + sWhy;
        return false;
    }
    if (!UseCertificates(context, certificates.bytes, sCertificateFile, sWhy)) return false;
    if (sKeyFile == nullptr) return UseKey(context, certificates.bytes, sCertificateFile, sWhy);
    KeyBytes key;
    if (!ReadPemFile(sKeyFile, key.bytes, sWhy, kHeld)) {
        sWhy = std::string(sKeyFile) + ": " + sWhy;
        return false;
    }
    return UseKey(context, key.bytes, sKeyFile, sWhy);
}

void NoteTheCertificateSent(SSL_CTX* context) {
    SSL_CTX_set_msg_callback(context, OnMessage);
}

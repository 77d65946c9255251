/*
 * Puts a client's certificate, chain and key on an SSL_CTX, and notes during the handshake whether
 * a Certificate message went out. ReadCredentials does the reading and decrypting; the certificate
 * is then set before the key, because the key is checked against it. The context takes references
 * of its own, so the Credentials read here can free theirs on return.
 */
#include "tls/openssl_client_certificate.h"

#include <openssl/err.h>

#include "tls/openssl_credentials.h"
#include "tls/openssl_session.h"
#include "words/say.h"

namespace {

bool UseCertificates(SSL_CTX* context, const Credentials& read, const std::string& sFile,
                     std::string& sWhy) {
    if (read.certificates.empty()) {
        sWhy = sFile + " holds no certificate";
        return false;
    }
    bool bUsed = SSL_CTX_use_certificate(context, read.certificates.front()) == 1;
    for (std::size_t i = 1; i < read.certificates.size(); ++i) {
        bUsed = bUsed && SSL_CTX_add1_chain_cert(context, read.certificates[i]) == 1;
    }
    return bUsed;
}

bool UseKey(SSL_CTX* context, EVP_PKEY* key, const std::string& sFile, std::string& sWhy) {
    if (key == nullptr) {
        sWhy = sFile + " holds no private key";
        return false;
    }
    ERR_clear_error();
    // Both calls are needed: an EC key given with an RSA certificate goes into a slot of its own,
    // so setting it can succeed, and only the check finds that no certificate belongs to it.
    const bool bMatches =
        SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    if (!bMatches) sWhy = words::Say("the key in %1 is not the client certificate's", {sFile});
    return bMatches;
}

void OnMessage(int bWritten, int, int iContentType, const void* message, size_t iLength, SSL* ssl,
               void*) {
    // The callback sees messages in both directions, and the service's own Certificate message has
    // the same type, so bWritten tells them apart. The first byte is a message type only in
    // handshake content, and is read only when there is one.
    const bool bCertificate = bWritten != 0 && iContentType == SSL3_RT_HANDSHAKE && iLength > 0 &&
                              static_cast<const unsigned char*>(message)[0] == SSL3_MT_CERTIFICATE;
    if (bCertificate) SessionOf(ssl).bCertificateSent = true;
}

}  // namespace

bool UseClientCertificate(SSL_CTX* context, const ClientFiles& files, std::string& sWhy) {
    Credentials certificates;
    ReadCredentials(files.sCertificateFile, files.sPassphrase, certificates);
    if (!certificates.sWhy.empty()) {
        sWhy = certificates.sWhy;
        return false;
    }
    if (!UseCertificates(context, certificates, files.sCertificateFile, sWhy)) return false;
    if (files.sKeyFile == nullptr) {
        return UseKey(context, certificates.key, files.sCertificateFile, sWhy);
    }
    // Only the key is taken from this second file; certificates it may hold are freed with it. The
    // same passphrase serves for both files.
    Credentials key;
    ReadCredentials(files.sKeyFile, files.sPassphrase, key);
    if (!key.sWhy.empty()) {
        sWhy = key.sWhy;
        return false;
    }
    return UseKey(context, key.key, files.sKeyFile, sWhy);
}

bool ClientKeyLocked(const ClientFiles& files) {
    Credentials read;
    // Reading with no passphrase makes an encrypted key show itself through bLocked. A file that
    // cannot be read answers false here, and its reason comes from UseClientCertificate.
    ReadCredentials(files.sKeyFile != nullptr ? files.sKeyFile : files.sCertificateFile, nullptr,
                    read);
    return read.bLocked;
}

void NoteTheCertificateSent(SSL_CTX* context) {
    // An SSL copies the callback from its context when it is made, so this has to come before
    // SSL_new.
    SSL_CTX_set_msg_callback(context, OnMessage);
}

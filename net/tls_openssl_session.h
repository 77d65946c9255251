#pragma once

// One TLS client session of the module, as its parts share it.

#include <openssl/ssl.h>

#include <string>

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
    // SSL_CERT_FILE, read only when the hashed folder and -f cannot complete the chain.
    std::string sBundle;
    bool bBundleLoaded = false;
};

// The session an SSL object belongs to.
KelvaroTls& SessionOf(const SSL* ssl);
void AttachSession(SSL* ssl, KelvaroTls& session);

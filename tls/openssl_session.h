#pragma once

// One TLS client session of the module, as its parts share it.

#include <openssl/ssl.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

struct KelvaroTls {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool bCheck = true;
    bool bStrict = true;       // with the rules only the strict check adds
    std::string sAlpnOffered;  // the application protocols offered, as given
    bool bHandshakeDone = false;
    // Sent, or not to be sent: a session that failed or was cut off has nobody to tell.
    bool bCloseNotifyDone = false;
    std::string sName;          // what the certificate is checked against
    std::string sFailure;       // why it failed, in words
    int iSystemError = 0;       // ENOMEM when memory ran out
    bool bPlainAnswer = false;  // the handshake was answered in plain text
    // What the socket may still hand OpenSSL in this call: a peer that sends record after record
    // without data (key updates) would otherwise keep OpenSSL reading for as long as it likes.
    std::size_t iInputBudget = 0;
    bool bCertificateAsked = false;  // the service asked for a client certificate
    bool bCertificateSent = false;   // and the client certificate of --cert went
    // The first error the certificate check found, and on which certificate.
    int iVerifyError = X509_V_OK;
    int iVerifyDepth = 0;  // 0 the service's own certificate, then up the chain
    X509* failedCertificate = nullptr;
    // SSL_CERT_FILE or the system's bundle file, read only when the hashed folder and -f cannot
    // complete the chain.
    std::string sBundle;
    bool bBundleLoaded = false;
    // The hashed folders, the subjects' hashes looked for in them so far, and the first trust
    // file that was refused, which explains a chain that could not be completed.
    std::vector<std::string> trustFolders;
    std::set<unsigned long> lookedUpHashes;
    std::string sRefusedTrust;
};

// The session an SSL object belongs to.
KelvaroTls& SessionOf(const SSL* ssl);
// False when memory ran out.
bool AttachSession(SSL* ssl, KelvaroTls& session);

// Input the socket hands OpenSSL in one call of the module, at most: a few records whole.
constexpr std::size_t kInputPerCall = 64 * 1024;

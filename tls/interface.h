#pragma once

// What the TLS module offers, as plain C: the program carries its own C++ runtime, linked in,
// and the module its own, so nothing of C++ crosses between them. The module is loaded only when
// TLS is asked for, so that a plain run never maps OpenSSL.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KelvaroTls KelvaroTls;

// What a call on a session came to.
enum KelvaroTlsStatus {
    KELVARO_TLS_DONE = 0,        // the handshake is done; bytes were read or written
    KELVARO_TLS_WANT_READ = 1,   // call again once the socket is readable
    KELVARO_TLS_WANT_WRITE = 2,  // call again once the socket is writable
    KELVARO_TLS_CLOSED = 3,      // the service said it is done sending (close_notify)
    KELVARO_TLS_EOF = 4,         // the connection ended without close_notify
    KELVARO_TLS_FAILED = 5,      // see the session's failure
    KELVARO_TLS_NO_MEMORY = 6,   // memory ran out, in OpenSSL or in the module
};

// What the service's certificate was refused for, as far as trusting something else would mend it.
enum KelvaroTlsRefusedFor {
    KELVARO_TLS_REFUSED_FOR_ISSUER = 1,  // its issuer is not trusted (or it signed itself)
    KELVARO_TLS_REFUSED_FOR_NAME = 2,    // it is not for the name or address checked
    KELVARO_TLS_REFUSED_FOR_OTHER = 3,   // its dates, or anything else
    KELVARO_TLS_REFUSED_FOR_STRICT = 4,  // what only the strict check asks of it
};

struct KelvaroTlsSettings {
    const char* sServerName;  // sent as SNI and checked against the certificate; null for none
    const char* sAddress;     // checked against the certificate's IP entries when no name is
    int bCheck;               // check the certificate at all
    const char* sTrustFile;   // PEM certificates trusted besides the system's; null for none
    // The client certificate, its chain after it and its key, as PEM, DER or PKCS#12; the key
    // may be in a file of its own. Null for none. The passphrase opens an encrypted key or a
    // PKCS#12 file; null for none.
    const char* sCertificateFile;
    const char* sKeyFile;
    const char* sPassphrase;
    // Without the RFC 5280 rules only the strict check adds (a CA without key usage, a
    // certificate without an authority key identifier, and the like); every other check stays.
    int bNotStrict;
    // The TLS versions offered, as the protocol numbers them (0x0301 for TLS 1.0 to 0x0304 for
    // TLS 1.3, as OpenSSL's TLS1_VERSION to TLS1_3_VERSION); 0 for the defaults, TLS 1.2 and up.
    // Below TLS 1.2 the library's security level is lowered to 0 for the session, as OpenSSL 3
    // allows those versions at no level above.
    int iMinVersion;
    int iMaxVersion;
    // The ciphers offered up to TLS 1.2 and the TLS 1.3 suites, in OpenSSL's syntax; null for
    // the library's own.
    const char* sCiphers;
    const char* sTls13Ciphers;
    // The application protocols offered (ALPN), parted by commas ("h2,http/1.1"); null for none.
    const char* sAlpn;
};

// Why starting a session, or a call on one, failed; the one way every failure is told.
struct KelvaroTlsFailure {
    int status;               // KELVARO_TLS_FAILED, or KELVARO_TLS_NO_MEMORY when memory ran out
    int iSystemError;         // the errno when the system failed rather than TLS (ENOMEM), or 0
    int bCertificateRefused;  // the service's certificate did not pass the check
    int bPlainAnswer;         // the service answered the handshake in plain text
    int iRefusedFor;          // with bCertificateRefused: a KelvaroTlsRefusedFor
    char sWords[1024];        // why, in one line of words, NUL-terminated
};

struct KelvaroTlsApi {
    // Starts a client session on a connected socket; null, with why in *failure, when it cannot.
    KelvaroTls* (*Start)(int fd, const struct KelvaroTlsSettings* settings,
                         struct KelvaroTlsFailure* failure);
    int (*Handshake)(KelvaroTls* session);
    // Bytes read or written when more than 0; otherwise -1 and the status in *status. Each call
    // hands OpenSSL a bounded amount of the socket's input, so that a peer that floods records
    // without data cannot hold the caller: WANT_READ may then come with the socket still readable.
    long (*Read)(KelvaroTls* session, char* bytes, size_t iSize, int* status);
    long (*Write)(KelvaroTls* session, const char* bytes, size_t iSize, int* status);
    // Decrypted bytes held inside the session: a read returns at most one record's, and the
    // socket is no longer readable for what it already gave.
    size_t (*Pending)(KelvaroTls* session);
    // Tells the service that nothing more will be sent; never waits for its answer. DONE once
    // the alert has been handed to the socket (or there is nobody to tell), WANT_WRITE when it
    // is to be called again once the socket is writable.
    int (*CloseNotify)(KelvaroTls* session);
    // Why the session's last call failed (KELVARO_TLS_FAILED or KELVARO_TLS_NO_MEMORY).
    void (*Failure)(KelvaroTls* session, struct KelvaroTlsFailure* failure);
    // What was agreed in the handshake, in lines; the length written, at most iSize - 1 bytes
    // and a NUL.
    size_t (*Agreed)(KelvaroTls* session, char* sOut, size_t iSize);
    size_t (*Version)(KelvaroTls* session, char* sOut, size_t iSize);
    // The certificates the service sent, in lines, as Agreed writes them; and as PEM. Both also
    // after the handshake failed, for a user to see why.
    size_t (*Chain)(KelvaroTls* session, char* sOut, size_t iSize);
    size_t (*ChainPem)(KelvaroTls* session, char* sOut, size_t iSize);
    // The subject of the client certificate the session sent; empty when it sent none.
    size_t (*ClientCertificate)(KelvaroTls* session, char* sOut, size_t iSize);
    // 1 when the client's key (sKeyFile, or else sCertificateFile) is locked with a passphrase,
    // 0 when it is not or cannot be read (which Start then says): asked before connecting.
    int (*ClientKeyLocked)(const char* sCertificateFile, const char* sKeyFile);
    void (*End)(KelvaroTls* session);
};

// The entry the program looks up in the module.
const struct KelvaroTlsApi* kelvaro_tls_api(void);

#ifdef __cplusplus
}
#endif

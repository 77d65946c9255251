#pragma once

// The client certificate a session may send (--cert, --key; the window's Client Certificate).

#include <openssl/ssl.h>

#include <string>

struct ClientFiles {
    const char* sCertificateFile = nullptr;
    const char* sKeyFile = nullptr;     // null when the certificate's file holds the key
    const char* sPassphrase = nullptr;  // what opens an encrypted key; null for none
};

// Puts the certificate, the chain that follows it and the key (from the key's file, or else from
// the certificate's) on context; false, with why in sWhy, when a file cannot be read or is of no
// form known, holds no certificate or no key, the key is locked and the passphrase does not
// open it, or the key is not the certificate's.
bool UseClientCertificate(SSL_CTX* context, const ClientFiles& files, std::string& sWhy);

// Whether the key (or the PKCS#12 file) needs a passphrase to be opened: asked before connecting,
// so that a user is asked for it before the service is kept waiting.
bool ClientKeyLocked(const ClientFiles& files);

// Notes on the session, through the handshake's messages, whether the certificate went: a
// service that does not ask for one never gets it.
void NoteTheCertificateSent(SSL_CTX* context);

#pragma once

// The client certificate a session may send (--cert, --key; the window's Client Certificate).

#include <openssl/ssl.h>

#include <string>

// Puts the certificate of sCertificateFile, the chain that follows it there and the key (from
// sKeyFile, or else from the same file) on context; false, with why in sWhy, when a file cannot
// be read, holds no certificate or no key, the key is encrypted (no passphrase is ever asked
// for), or the key is not the certificate's.
bool UseClientCertificate(SSL_CTX* context, const char* sCertificateFile, const char* sKeyFile,
                          std::string& sWhy);

// Notes on the session, through the handshake's messages, whether the certificate went: a
// service that does not ask for one never gets it.
void NoteTheCertificateSent(SSL_CTX* context);

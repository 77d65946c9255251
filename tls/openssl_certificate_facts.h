#pragma once

// What a user checks in a certificate besides its names and dates, in words, and the chain the
// service sent as PEM.

#include <openssl/x509.h>

#include <string>

#include "tls/openssl_session.h"

// "4A:3B:…", as openssl x509 -text writes a serial number.
std::string SerialOf(X509* certificate);
// "RSA 2048", "EC P-256", "Ed25519".
std::string KeyOf(X509* certificate);
// "sha256WithRSAEncryption", "ecdsa-with-SHA256".
std::string SignatureOf(X509* certificate);
bool IsAuthority(X509* certificate);
// The certificate the check ended its chain at, as trusted here; empty when the chain was not
// checked, or not completed.
std::string AnchorOf(const KelvaroTls& session);
// The certificates the service sent, its own first, as PEM.
std::string ChainPemOf(const KelvaroTls& session);

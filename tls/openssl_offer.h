#pragma once

// What the client offers in its handshake beyond the defaults: the TLS versions, the ciphers and
// the application protocols (ALPN) a user asked for.

#include <openssl/ssl.h>

#include <string>

#include "tls/interface.h"

// Sets what the settings ask for on the context; false, with why in sWhy, for ciphers the library
// knows none of or a list of protocols it cannot send.
bool SetTheOffer(SSL_CTX* context, const KelvaroTlsSettings& settings, std::string& sWhy);
// "ALPN h2", "ALPN: the service agreed on none of h2,http/1.1", or nothing when none was offered.
std::string AlpnAgreed(const SSL* ssl, const std::string& sOffered);

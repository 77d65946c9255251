#pragma once

// What a session agreed and why it failed, in one line of words each.

#include <string>

#include "tls/openssl_session.h"

// Whether OpenSSL's error says the service answered in something other than TLS (plain text).
bool IsPlainText(unsigned long error);
// A name as RFC 2253 writes it, with what is unprintable in it escaped.
std::string NameOf(const X509_NAME* name);

// Why a call failed, from what the session recorded and the error OpenSSL queued (0 for none).
std::string WhyFailed(const KelvaroTls& session, unsigned long queued);
// "TLS 1.3"
std::string VersionOf(const SSL* ssl);
// "TLS 1.3, TLS_AES_256_GCM_SHA384", then a line each for the subject, the issuer, the end of
// validity, the SHA-256 fingerprint and whether the certificate was checked
std::string AgreedOf(const KelvaroTls& session);
// Each certificate the service sent, its own first: "certificate 1 of 2: subject …", then a line
// each, set in, for the issuer, "valid from … to …" (UTC), the names it is for, its serial
// number, "key EC P-256, signed with ecdsa-with-SHA256, not a CA" and its SHA-256 fingerprint;
// then, for a chain that was checked, the trusted certificate that completed it.
std::string ChainOf(const KelvaroTls& session);
// The subject of the client certificate the session sent; empty when it sent none.
std::string ClientCertificateOf(const KelvaroTls& session);

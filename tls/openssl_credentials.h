#pragma once

// What a client's file holds, in the forms people keep certificates and keys in: PEM (any number
// of certificates and a key, as curl's --cert takes), DER (one certificate, or one key) and
// PKCS#12 (.p12, .pfx: a certificate, its chain and its key under one passphrase), known by what
// the file holds rather than by its name.

#include <openssl/ssl.h>

#include <string>
#include <vector>

struct Credentials {
    Credentials() = default;
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    ~Credentials();

    std::vector<X509*> certificates;  // the first is the client's own, the rest its chain
    EVP_PKEY* key = nullptr;
    // The key, or the PKCS#12 file, is locked with a passphrase that was not given.
    bool bLocked = false;
    std::string sWhy;  // why the file could not be read; empty when it could
};

// Reads sFile, opening what is encrypted with sPassphrase (null for none). A file that cannot be
// read, is none of the three forms, or does not open with the passphrase given is said in sWhy.
void ReadCredentials(const char* sFile, const char* sPassphrase, Credentials& read);

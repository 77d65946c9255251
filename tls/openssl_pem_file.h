#pragma once

// Certificates from a PEM file, read only when it is a regular file of a size a trust file has:
// a FIFO or a device would hold the program with no limit, and a file far beyond any real bundle
// would take its time and memory.

#include <openssl/x509.h>

#include <cstddef>
#include <functional>
#include <string>

#include <string_view>
#include "words/say.h"

constexpr std::size_t kMostTrustFileBytes = 16 * 1024 * 1024;

// The file's bytes, read whole; false, with why in sWhy, when it cannot be read or is refused.
// sHeld says what such a file holds, for the words on one too large ("trusted certificates").
bool ReadPemFile(const std::string& sPath, std::string& bytes, std::string& sWhy,
                 const char* sHeld = words::ToTranslate("set of trusted certificates"));

// A passphrase callback that gives none: a key that needs one is never opened, as there is nobody
// to ask, and OpenSSL's own would ask at the terminal.
int NoPassphrase(char*, int, int, void*);

// Hands each certificate in PEM bytes to use, in the file's order, passing over keys and anything
// else the file holds: how many there were.
int ForEachCertificate(const std::string& bytes, const std::function<void(X509*)>& use);

// Adds every certificate in the file to store; false, with why in sWhy, when the file is refused
// or holds none.
bool LoadPemFile(X509_STORE* store, const std::string& sPath, std::string& sWhy);

#pragma once

// Certificates from a PEM file, read only when it is a regular file of a size a trust file has:
// a FIFO or a device would hold the program with no limit, and a file far beyond any real bundle
// would take its time and memory.

#include <openssl/x509.h>

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kMostTrustFileBytes = 16 * 1024 * 1024;

// The file's bytes, read whole; false, with why in sWhy, when it cannot be read or is refused.
// sHeld says what such a file holds, for the words on one too large ("trusted certificates").
bool ReadPemFile(const std::string& sPath, std::string& bytes, std::string& sWhy,
                 std::string_view sHeld = "set of trusted certificates");

// Adds every certificate in the file to store; false, with why in sWhy, when the file is refused
// or holds none.
bool LoadPemFile(X509_STORE* store, const std::string& sPath, std::string& sWhy);

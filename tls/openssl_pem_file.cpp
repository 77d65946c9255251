/*
 * Takes certificates from a PEM file in two steps: the file is checked and read whole into memory,
 * then parsed from there. LoadPemFile joins the two to fill a store, and one certificate added is
 * enough for it to succeed.
 */
#include "tls/openssl_pem_file.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/unique_fd.h"
#include "words/say.h"

namespace {

// Opened without waiting for a writer, and looked at through the descriptor that is read, so
// that what was checked is what is read.
UniqueFd OpenRegularFile(const std::string& sPath, std::string& sWhy, const char* sHeld) {
    // O_NOCTTY keeps a terminal opened by this path from becoming the program's controlling one.
    UniqueFd fd(open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
        sWhy = std::strerror(errno);
        return UniqueFd();
    }
    if (!S_ISREG(status.st_mode)) {
        sWhy = words::Say("it is not a regular file");
        return UniqueFd();
    }
    // Exactly 16 MiB still passes. The type is checked first, as st_size tells the length of
    // contents only for a regular file.
    if (static_cast<std::size_t>(status.st_size) > kMostTrustFileBytes) {
        sWhy = words::Say("it is over %1 MiB, far more than any %2",
                          {std::to_string(kMostTrustFileBytes / (1024 * 1024)), words::Say(sHeld)});
        return UniqueFd();
    }
    return fd;
}

// The whole file, in one read where it can: OpenSSL reads PEM a line at a time, which on a
// descriptor is a byte a call.
bool ReadWhole(int fd, std::string& bytes, std::string& sWhy) {
    struct stat status {};
    fstat(fd, &status);
    // The size seen here bounds the read: what is appended later is left out, and a file cut from
    // 5000 bytes to 3000 meanwhile ends the loop at got == 0 and is trimmed to 3000.
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t iRead = 0;
    while (iRead < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + iRead, bytes.size() - iRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            sWhy = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        iRead += static_cast<std::size_t>(got);
    }
    bytes.resize(iRead);
    return true;
}

}  // namespace

int NoPassphrase(char*, int, int, void*) {
    return 0;
}

int ForEachCertificate(const std::string& bytes, const std::function<void(X509*)>& use) {
    // The BIO reads straight from bytes without copying them, so they must stay unchanged until
    // parsing ends.
    BIO* const file = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    STACK_OF(X509_INFO)* const entries =
        file != nullptr ? PEM_X509_INFO_read_bio(file, nullptr, NoPassphrase, nullptr) : nullptr;
    BIO_free(file);
    int iFound = 0;
    for (int i = 0; entries != nullptr && i < sk_X509_INFO_num(entries); ++i) {
        // An entry may hold only a key or a CRL, and its x509 is then null. The entries own their
        // certificates: a callback that keeps one must take its own reference.
        if (X509* const certificate = sk_X509_INFO_value(entries, i)->x509) {
            use(certificate);
            ++iFound;
        }
    }
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    return iFound;
}

bool ReadPemFile(const std::string& sPath, std::string& bytes, std::string& sWhy,
                 const char* sHeld) {
    const UniqueFd fd = OpenRegularFile(sPath, sWhy, sHeld);
    return fd.Valid() && ReadWhole(fd.Get(), bytes, sWhy);
}

bool LoadPemFile(X509_STORE* store, const std::string& sPath, std::string& sWhy) {
    std::string bytes;
    if (!ReadPemFile(sPath, bytes, sWhy)) return false;
    int iAdded = 0;
    ForEachCertificate(bytes, [&](X509* certificate) {
        // The store takes its own reference, so the certificate outlives the entries freed after
        // the loop.
        if (X509_STORE_add_cert(store, certificate) == 1) ++iAdded;
    });
    if (iAdded > 0) return true;
    // Peeking leaves the error queued for LoadTrust's caller. It gives the oldest error, so one
    // left from earlier work would be reported instead; LoadTrust clears the queue beforehand.
    const char* const sReason = ERR_reason_error_string(ERR_peek_error());
    sWhy = sReason != nullptr ? sReason : words::Say("it holds no certificate");
    return false;
}

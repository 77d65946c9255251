#include "net/tls_openssl_memory.h"

#include <openssl/crypto.h>

#include <cstdlib>

namespace {

// The module's calls come from the program's one thread.
bool bFailed = false;

void* Allocate(size_t iSize, const char*, int) {
    void* const bytes = std::malloc(iSize);
    if (bytes == nullptr && iSize != 0) bFailed = true;
    return bytes;
}

void* Reallocate(void* old, size_t iSize, const char*, int) {
    void* const bytes = std::realloc(old, iSize);
    if (bytes == nullptr && iSize != 0) bFailed = true;
    return bytes;
}

void Free(void* bytes, const char*, int) {
    std::free(bytes);
}

// As the module is loaded, before OpenSSL has allocated anything: later, OpenSSL refuses the
// functions, and only its error queue tells.
[[maybe_unused]] const bool kCounting = CRYPTO_set_mem_functions(Allocate, Reallocate, Free) == 1;

}  // namespace

void ForgetAllocationFailure() {
    bFailed = false;
}

bool AllocationFailed() {
    return bFailed;
}

void NoteAllocationFailure() {
    bFailed = true;
}

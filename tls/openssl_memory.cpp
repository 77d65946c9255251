#include "tls/openssl_memory.h"

#include <openssl/crypto.h>

#include <cstdlib>

namespace {

// The module's calls come from the program's one thread.
bool bFailed = false;

// Memory set aside and given back the first time an allocation fails, so that the allocation can
// be made after all and OpenSSL never meets one that failed: OpenSSL 3.0 goes on after some of
// its own (with a lock it never made, then taken: SIGSEGV). The call in which it happened then
// fails as memory's. Set aside again as each session starts.
constexpr size_t kCushion = 256 * 1024;
void* cushion = nullptr;

bool GiveBackTheCushion() {
    bFailed = true;
    if (cushion == nullptr) return false;
    std::free(cushion);
    cushion = nullptr;
    return true;
}

void* Allocate(size_t iSize, const char*, int) {
    void* bytes = std::malloc(iSize);
    if (bytes == nullptr && iSize != 0 && GiveBackTheCushion()) bytes = std::malloc(iSize);
    return bytes;
}

// A realloc that fails leaves the block where it was, to be tried again: GCC cannot tell.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
void* Reallocate(void* old, size_t iSize, const char*, int) {
    void* bytes = std::realloc(old, iSize);
    if (bytes == nullptr && iSize != 0 && GiveBackTheCushion()) bytes = std::realloc(old, iSize);
    return bytes;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void Free(void* bytes, const char*, int) {
    std::free(bytes);
}

// As the module is loaded, before OpenSSL has allocated anything: later, OpenSSL refuses the
// functions, and only its error queue tells.
[[maybe_unused]] const bool kCounting = CRYPTO_set_mem_functions(Allocate, Reallocate, Free) == 1;

}  // namespace

void ForgetAllocationFailure() {
    bFailed = false;
    if (cushion == nullptr) cushion = std::malloc(kCushion);
}

bool AllocationFailed() {
    return bFailed;
}

void NoteAllocationFailure() {
    bFailed = true;
}

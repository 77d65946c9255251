// Loaded before the C library into a run of kelvaro: allocation number KELVARO_TEST_FAIL_ALLOCATION
// (counting from 1 malloc, calloc and realloc alike) fails as when memory has run out, and every
// other goes through. With KELVARO_TEST_COUNT_ALLOCATIONS set, the number made is written to
// standard error at the end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}

namespace {

unsigned long iMade = 0;

unsigned long FailingOne() {
    static const unsigned long iFailing = [] {
        const char* sAt = std::getenv("KELVARO_TEST_FAIL_ALLOCATION");
        return sAt != nullptr ? std::strtoul(sAt, nullptr, 10) : 0ul;
    }();
    return iFailing;
}

bool Fails() {
    if (++iMade != FailingOne()) return false;
    errno = ENOMEM;
    return true;
}

[[maybe_unused]] const int kCount = [] {
    if (std::getenv("KELVARO_TEST_COUNT_ALLOCATIONS") != nullptr) {
        std::atexit([] { std::fprintf(stderr, "allocations: %lu\n", iMade); });
    }
    return 0;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) void* malloc(size_t iSize) {
    return Fails() ? nullptr : __libc_malloc(iSize);
}

extern "C" __attribute__((visibility("default"))) void* calloc(size_t iCount, size_t iSize) {
    return Fails() ? nullptr : __libc_calloc(iCount, iSize);
}

extern "C" __attribute__((visibility("default"))) void* realloc(void* old, size_t iSize) {
    return Fails() ? nullptr : __libc_realloc(old, iSize);
}

// Loaded before the C library into a run of kelvaro: the first send(2) of exactly
// KELVARO_TEST_EAGAIN_AT bytes fails with EAGAIN, as when the socket's buffer is full, and every
// other send goes through. Used to find what a write the socket cannot take at once would lose.
#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace {

using Send = ssize_t (*)(int, const void*, size_t, int);

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* bytes,
                                                               size_t iSize, int flags) {
    static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    static const char* const sAt = std::getenv("KELVARO_TEST_EAGAIN_AT");
    static bool bRefused = false;
    if (!bRefused && sAt != nullptr && iSize == std::strtoul(sAt, nullptr, 10)) {
        bRefused = true;
        errno = EAGAIN;
        return -1;
    }
    return real(fd, bytes, iSize, flags);
}

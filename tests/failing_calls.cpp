// Loaded before the C library into a run of kelvaro, to make system calls fail as a loaded or
// broken system makes them fail, and find what the run then says:
//   KELVARO_TEST_SEND_FAILS_AT=N     the first send(2) of exactly N bytes fails, and every
//                                    other send goes through
//   KELVARO_TEST_SEND_ERROR=E        with it: errno for that send, EAGAIN unless given (a number)
//   KELVARO_TEST_POLL_ERROR=E        every poll(2) fails with errno E
// A fortified build defines poll inline in its headers, where this file defines its own.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace {

int ErrorFrom(const char* sVariable, int iDefault) {
    const char* const sValue = std::getenv(sVariable);
    return sValue != nullptr ? static_cast<int>(std::strtol(sValue, nullptr, 10)) : iDefault;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* bytes,
                                                               size_t iSize, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const Send real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    static const char* const sAt = std::getenv("KELVARO_TEST_SEND_FAILS_AT");
    static const int iError = ErrorFrom("KELVARO_TEST_SEND_ERROR", EAGAIN);
    static bool bFailed = false;
    if (!bFailed && sAt != nullptr && iSize == std::strtoul(sAt, nullptr, 10)) {
        bFailed = true;
        errno = iError;
        return -1;
    }
    return real(fd, bytes, iSize, flags);
}

extern "C" __attribute__((visibility("default"))) int poll(pollfd* fds, nfds_t iCount,
                                                           int iTimeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    static const int iError = ErrorFrom("KELVARO_TEST_POLL_ERROR", 0);
    if (iError != 0) {
        errno = iError;
        return -1;
    }
    return real(fds, iCount, iTimeout);
}

#include "app/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <list>

namespace {

// Large enough that a big input takes few reads, small enough that the last chunk, read but not
// yet joined, costs little beside the input itself.
constexpr std::size_t kChunk = 1024 * 1024;

}  // namespace

std::optional<std::string> ReadToTheEnd(int fd) {
    std::list<std::string> chunks;
    std::size_t iTotal = 0;
    for (;;) {
        if (chunks.empty() || chunks.back().size() == kChunk) {
            chunks.emplace_back();
            chunks.back().reserve(kChunk);
        }
        std::string& chunk = chunks.back();
        const std::size_t iHeld = chunk.size();
        chunk.resize(kChunk);
        const ssize_t got = read(fd, chunk.data() + iHeld, kChunk - iHeld);
        const int error = errno;
        chunk.resize(iHeld + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got == 0) break;
        if (got < 0 && error == EINTR) continue;
        if (got < 0) {
            errno = error;
            return std::nullopt;
        }
        iTotal += static_cast<std::size_t>(got);
    }
    // Each chunk is let go of as soon as it has been joined, so the whole is held about once.
    std::string bytes;
    bytes.reserve(iTotal + 2);
    while (!chunks.empty()) {
        bytes += chunks.front();
        chunks.pop_front();
    }
    return bytes;
}

#include "app/standard_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <list>
#include <memory>

namespace {

// Large enough that a big input takes few reads. A chunk is allocated without being filled, so
// the pages a short input never reaches are never touched.
constexpr std::size_t kChunk = 1024 * 1024;

struct Chunk {
    std::unique_ptr<char[]> bytes{new char[kChunk]};
    std::size_t iSize = 0;
};

// One read into buffer, waiting first when the descriptor has nothing yet: the bytes read, 0 at
// the end, or -1 with errno set.
ssize_t ReadSome(int fd, char* buffer, std::size_t iRoom) {
    for (;;) {
        const ssize_t got = read(fd, buffer, iRoom);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    }
}

// Appends to bytes until the end; false when a read fails.
bool ReadInChunks(int fd, std::string& bytes) {
    std::list<Chunk> chunks;
    std::size_t iTotal = bytes.size();
    for (;;) {
        if (chunks.empty() || chunks.back().iSize == kChunk) chunks.emplace_back();
        Chunk& chunk = chunks.back();
        const ssize_t got = ReadSome(fd, chunk.bytes.get() + chunk.iSize, kChunk - chunk.iSize);
        if (got < 0) return false;
        if (got == 0) break;
        chunk.iSize += static_cast<std::size_t>(got);
        iTotal += static_cast<std::size_t>(got);
    }
    // Each chunk is let go of as soon as it has been joined, so the whole is held about once.
    bytes.reserve(iTotal + 2);
    while (!chunks.empty()) {
        bytes.append(chunks.front().bytes.get(), chunks.front().iSize);
        chunks.pop_front();
    }
    return true;
}

// What a regular file holds is read where it will stay; a file that grows while it is read goes
// on in chunks.
bool ReadFile(int fd, std::size_t iSize, std::string& bytes) {
    bytes.reserve(iSize + 2);
    bytes.resize(iSize);
    std::size_t iHeld = 0;
    while (iHeld < iSize) {
        const ssize_t got = ReadSome(fd, bytes.data() + iHeld, iSize - iHeld);
        if (got < 0) return false;
        if (got == 0) break;
        iHeld += static_cast<std::size_t>(got);
    }
    bytes.resize(iHeld);
    return iHeld < iSize || ReadInChunks(fd, bytes);
}

// What is left of a regular file from where its reading starts; nothing for anything else.
std::optional<std::size_t> FileSizeLeft(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at > status.st_size) return std::nullopt;
    return static_cast<std::size_t>(status.st_size - at);
}

}  // namespace

std::optional<std::string> ReadToTheEnd(int fd) {
    std::string bytes;
    const std::optional<std::size_t> iFileSize = FileSizeLeft(fd);
    const bool bRead = iFileSize ? ReadFile(fd, *iFileSize, bytes) : ReadInChunks(fd, bytes);
    if (!bRead) return std::nullopt;
    return bytes;
}

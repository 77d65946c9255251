#include "app/input_pump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A regular file's chunk is large, so that a big file takes few reads and writes; a pipe's or a
// terminal's is what one read of it gives at most.
constexpr std::size_t kFileChunk = 1024 * 1024;
constexpr std::size_t kStreamChunk = 64 * 1024;

bool IsRegularFile(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

std::size_t SizeLeft(int fd) {
    struct stat status {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &status) != 0 || at < 0 || at > status.st_size) return 0;
    return static_cast<std::size_t>(status.st_size - at);
}

bool NothingYet(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

InputPump::InputPump(EventLoop& loop, Connection& connection, int fd, std::string sEnd,
                     std::function<void(std::size_t)> ending, Shape shape, OnClose onClose)
    : loop_(loop),
      connection_(connection),
      fd_(fd),
      bRegularFile_(IsRegularFile(fd)),
      iFileSize_(bRegularFile_ ? SizeLeft(fd) : 0),
      sEnd_(std::move(sEnd)),
      ending_(std::move(ending)),
      shape_(std::move(shape)) {
    connection_.MoreToSend(onClose == OnClose::kSendTheRest);
}

InputPump::~InputPump() {
    Watch(false);
    connection_.MoreToSend(false);
}

int InputPump::CannotBeRead(int fd) {
    const int iFlags = fcntl(fd, F_GETFL);
    if (iFlags < 0) return errno;
    if ((iFlags & O_ACCMODE) == O_WRONLY) return EBADF;
    struct stat status {};
    if (fstat(fd, &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

std::optional<std::size_t> InputPump::Total() const {
    if (bEnded_) return iHandedOver_;
    // What a shaped input makes of a file is known only once it has all been shaped.
    if (bRegularFile_ && !shape_) return std::max(iRead_, iFileSize_) + sEnd_.size();
    return std::nullopt;
}

void InputPump::Pump() {
    if (bRegularFile_) {
        while (!bEnded_ && iError_ == 0 && Room())
            ReadChunk();
        return;
    }
    Watch(!bEnded_ && iError_ == 0 && Room());
}

// A file is read until the chunk is full or it ends, so that a short one goes out, its end
// included, in one write; anything else is read once, as the loop said it was readable.
void InputPump::ReadChunk() {
    // A file's chunk is no larger than what is left of it, and one byte more to meet its end in
    // the same read: the room is filled with zeros first, which is not free for a mebibyte.
    const std::size_t iLeft = iFileSize_ > iRead_ ? iFileSize_ - iRead_ : 0;
    const std::size_t iSize = bRegularFile_ ? std::min(kFileChunk, iLeft + 1) : kStreamChunk;
    std::string chunk(iSize, '\0');
    std::size_t iHeld = 0;
    bool bAtTheEnd = false;
    while (iHeld < iSize) {
        const ssize_t got = read(fd_, chunk.data() + iHeld, iSize - iHeld);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (!NothingYet(errno)) iError_ = errno;
            break;
        }
        if (got == 0) {
            bAtTheEnd = true;
            break;
        }
        iHeld += static_cast<std::size_t>(got);
        if (!bRegularFile_) break;
    }
    chunk.resize(iHeld);
    iRead_ += iHeld;
    if (bAtTheEnd || iHeld > 0) HandOver(std::move(chunk), bAtTheEnd);
}

// The last hand-over is always made, if only of nothing, so that its going out is reported.
void InputPump::HandOver(std::string chunk, bool bLast) {
    std::string bytes = shape_ ? shape_(std::move(chunk), bLast) : std::move(chunk);
    if (bLast) bytes += sEnd_;
    iHandedOver_ += bytes.size();
    if (bLast) {
        bEnded_ = true;
        Watch(false);
        connection_.MoreToSend(false);
        ending_(iHandedOver_);
    }
    if (!bytes.empty() || bLast) connection_.Send(std::move(bytes));
}

void InputPump::Watch(bool bWanted) {
    if (bWanted == bWatching_) return;
    bWatching_ = bWanted;
    if (!bWanted) {
        loop_.Unwatch(fd_);
        return;
    }
    loop_.Watch(fd_, EventLoop::kReadable, [this](unsigned) {
        ReadChunk();
        Pump();
    });
}

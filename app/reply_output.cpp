#include "app/reply_output.h"
#include "words/say.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Blocks until fd can take more, as a write to a blocking descriptor would; the program has
// nothing to do in the meantime that would not have to wait for this block first.
bool WaitUntilWritable(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    int count;
    do {
        count = poll(&ready, 1, -1);
    } while (count < 0 && errno == EINTR);
    return count > 0;
}

}  // namespace

void ReplyOutput::Write(std::string_view bytes) {
    while (!bytes.empty() && !bFailed_) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            Fail(0);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitUntilWritable(fd_)) Fail(errno);
        } else if (errno != EINTR) {
            Fail(errno);
        }
    }
}

void ReplyOutput::Fail(int error) {
    bFailed_ = true;
    if (error != 0 && error != EPIPE) {
        std::fprintf(
            stderr, "kelvaro: %s\n",
            words::Say("cannot write the reply to standard output: %1", {std::strerror(error)})
                .c_str());
    }
}

#include "app/reply_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void ReplyOutput::BlockReceived(std::string_view bytes, std::u16string_view) {
    ++iBlocks_;
    if (bPrint_ && !bFailed_) Write(bytes);
}

void ReplyOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            bFailed_ = true;
            if (written < 0 && errno != EPIPE) {
                std::fprintf(stderr, "kelvaro: cannot write the reply to standard output: %s\n",
                             std::strerror(errno));
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

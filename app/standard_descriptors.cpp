#include "app/standard_descriptors.h"
#include "words/say.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool IsClosed(int fd) {
    return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

ClosedStandardDescriptors OpenClosedStandardDescriptors() {
    ClosedStandardDescriptors closed{IsClosed(STDIN_FILENO), IsClosed(STDOUT_FILENO),
                                     IsClosed(STDERR_FILENO)};
    // open takes the lowest free number, so the closed ones are filled in order.
    for (const bool bClosed : {closed.bInput, closed.bOutput, closed.bError}) {
        // With 0 and 2 closed, the first open returns 0 and the second, 1 being taken, returns 2.
        if (bClosed) open("/dev/null", O_RDWR);
    }
    return closed;
}

std::optional<ExitStatus> RefuseWithoutNeededDescriptors(const BatchRequest& request,
                                                         const ClosedStandardDescriptors& closed) {
    if (request.bPrintReply && closed.bOutput) {
        std::fprintf(
            stderr, "kelvaro: %s\n",
            words::Say("standard output is closed, so nothing can take the reply (-o)").c_str());
        return kExitOutputFailed;
    }
    if ((request.bStandardInput || request.bSession) && closed.bInput) {
        std::fprintf(stderr, "kelvaro: %s\n",
                     words::Say("standard input is closed, so there is nothing to send (%1)",
                                {request.bSession ? "-I" : "-i"})
                         .c_str());
        return kExitInputFailed;
    }
    return std::nullopt;
}

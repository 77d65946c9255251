/*
 * Creates or empties the named file, then writes the text in as many calls as it takes.
 */
#include "app/chain_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/unique_fd.h"

bool SaveChain(const std::string& sPath, const std::string& sPem, std::string& sWhy) {
    // Certificates are public: readable by all, as openssl writes them.
    const UniqueFd fd(
        open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
    // Of 5000 bytes a call may take 4096; the next then offers the other 904.
    for (std::size_t iDone = 0; fd.Valid() && iDone < sPem.size();) {
        const ssize_t written = write(fd.Get(), sPem.data() + iDone, sPem.size() - iDone);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        iDone += static_cast<std::size_t>(written);
        if (iDone == sPem.size()) return true;
    }
    // Empty text never enters the loop, so its success is settled here.
    if (fd.Valid() && sPem.empty()) return true;
    sWhy = std::strerror(errno);
    return false;
}

#include "app/client_passphrase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/batch_view.h"
#include "app/terminal_prompt.h"
#include "net/client_key_file.h"
#include "net/tls_session.h"
#include "net/unique_fd.h"
#include "words/connection_words.h"
#include "words/say.h"

namespace {

// Far more than any passphrase: a file beyond it is not one.
constexpr std::size_t kMostPassFileBytes = 64 * 1024;

// The file's first line, without its end; false, with why in sWhy, when it cannot be read. Read
// through the descriptor that was checked, without waiting for a writer.
bool ReadFirstLine(const std::string& sPath, std::string& sLine, std::string& sWhy) {
    const UniqueFd fd(open(sPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
        sWhy = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > kMostPassFileBytes) {
        sWhy = words::Say("it is not a regular file of a passphrase's size");
        return false;
    }
    std::string sBytes(static_cast<std::size_t>(status.st_size), '\0');
    const ssize_t got = read(fd.Get(), sBytes.data(), sBytes.size());
    if (got < 0) {
        sWhy = std::strerror(errno);
        SecretText wiped(std::move(sBytes));
        return false;
    }
    sBytes.resize(static_cast<std::size_t>(got));
    std::string_view sFirst = sBytes;
    sFirst = sFirst.substr(0, sFirst.find('\n'));
    if (sFirst.ends_with('\r')) sFirst.remove_suffix(1);
    sLine.assign(sFirst);
    SecretText wiped(std::move(sBytes));
    return true;
}

}  // namespace

bool GetClientPassphrase(BatchRequest& request) {
    TlsOptions& tls = request.tls;
    if (!request.sPassFile.empty()) {
        std::string sLine;
        std::string sWhy;
        if (!ReadFirstLine(request.sPassFile, sLine, sWhy)) {
            WriteLine(words::PassFileUnreadable(request.sPassFile, sWhy));
            return false;
        }
        if (KeyReadableByOthers(request.sPassFile)) {
            WriteLine(words::PassphraseReadableByOthers(request.sPassFile));
        }
        tls.sPassphrase = SecretText(std::move(sLine));
        return true;
    }
    if (!TlsSession::ClientKeyLocked(tls)) return true;
    const std::string& sKeyFile = tls.sKeyFile.empty() ? tls.sCertificateFile : tls.sKeyFile;
    std::optional<SecretText> typed = AskAtTerminal(words::PassphrasePrompt(sKeyFile));
    if (!typed) {
        // No terminal to ask at, or the input ended unanswered: said before anything is
        // connected to, as the session could only fail on it.
        WriteLine(words::NoPassphrase(sKeyFile));
        return false;
    }
    tls.sPassphrase = std::move(*typed);
    return true;
}

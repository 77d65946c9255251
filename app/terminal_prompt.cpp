#include "app/terminal_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "net/unique_fd.h"

namespace {

constexpr std::size_t kMostLineBytes = 1024;

volatile std::sig_atomic_t iSignalled = 0;

void Note(int iSignal) {
    iSignalled = iSignal;
}

// The signals that would end the program with the echo off; caught while the line is typed, so
// that the terminal is set back before the signal's own end is met.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

struct CaughtSignals {
    struct sigaction before[std::size(kEnding)] = {};
    CaughtSignals() {
        struct sigaction caught {};
        caught.sa_handler = Note;  // no SA_RESTART: the read ends with EINTR
        sigemptyset(&caught.sa_mask);
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            sigaction(kEnding[i], &caught, &before[i]);
        }
    }
    ~CaughtSignals() {
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            sigaction(kEnding[i], &before[i], nullptr);
        }
    }
};

void Write(int fd, std::string_view sText) {
    while (!sText.empty()) {
        const ssize_t written = write(fd, sText.data(), sText.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        sText.remove_prefix(static_cast<std::size_t>(written));
    }
}

// One line, without its end; nothing when the input ends or a signal comes first.
std::optional<SecretText> ReadLine(int fd) {
    std::string sLine;
    char byte = 0;
    while (sLine.size() < kMostLineBytes) {
        const ssize_t got = read(fd, &byte, 1);
        if (got < 0 && errno == EINTR && iSignalled == 0) continue;
        if (got <= 0) {
            SecretText wiped(std::move(sLine));
            return std::nullopt;
        }
        if (byte == '\n' || byte == '\r') return SecretText(std::move(sLine));
        sLine += byte;
    }
    SecretText wiped(std::move(sLine));
    return std::nullopt;
}

}  // namespace

std::optional<SecretText> AskAtTerminal(const std::string& sPrompt) {
    const UniqueFd terminal(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios before{};
    if (!terminal.Valid() || tcgetattr(terminal.Get(), &before) != 0) return std::nullopt;
    iSignalled = 0;
    std::optional<SecretText> line;
    {
        const CaughtSignals caught;
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON | ECHONL;
        Write(terminal.Get(), sPrompt);
        if (tcsetattr(terminal.Get(), TCSAFLUSH, &quiet) == 0) line = ReadLine(terminal.Get());
        tcsetattr(terminal.Get(), TCSAFLUSH, &before);
        if (!line) Write(terminal.Get(), "\n");
    }
    if (iSignalled != 0) raise(iSignalled);
    return line;
}

#include "ui/platform_start.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>

#include "app/exit_status.h"

namespace {

void WriteAll(int fd, const char* bytes, ssize_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= written;
    }
}

}  // namespace

PlatformStart::PlatformStart(void (*onFailure)()) {
    onFailure_ = onFailure;
    starting_ = true;
    savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    heldBack_ = memfd_create("kelvaro-window-start", MFD_CLOEXEC);
    if (savedStderr_ >= 0 && heldBack_ >= 0) dup2(heldBack_, STDERR_FILENO);
    struct sigaction onAbort {};
    onAbort.sa_handler = OnAbort;
    onAbort.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&onAbort.sa_mask);
    sigaction(SIGABRT, &onAbort, &previousAbort_);
    previousHandler_ = qInstallMessageHandler(Handle);
}

// Still starting here means the start was left by an exception.
PlatformStart::~PlatformStart() {
    if (starting_) End(true);
}

void PlatformStart::End(bool bShowHeldBack) {
    if (!starting_) return;
    starting_ = false;
    sigaction(SIGABRT, &previousAbort_, nullptr);
    if (savedStderr_ >= 0) {
        dup2(savedStderr_, STDERR_FILENO);
        close(savedStderr_);
        savedStderr_ = -1;
    }
    if (bShowHeldBack) ShowHeldBack();
    if (heldBack_ >= 0) close(heldBack_);
    heldBack_ = -1;
}

// Async-signal-safe: it also runs from the abort handler.
void PlatformStart::ShowHeldBack() {
    if (heldBack_ < 0 || lseek(heldBack_, 0, SEEK_SET) != 0) return;
    char buffer[4096];
    for (ssize_t got; (got = read(heldBack_, buffer, sizeof buffer)) > 0;)
        WriteAll(STDERR_FILENO, buffer, got);
}

void PlatformStart::Handle(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtFatalMsg) {
        const bool bStarting = starting_;
        End(false);
        if (bStarting) onFailure_();
        std::fprintf(stderr, "kelvaro: the window system failed: %s\n", qPrintable(message));
        _exit(kExitNoWindow);
    }
    if (!starting_) {
        previousHandler_(type, context, message);
        return;
    }
    // Into the held-back text, in order with what the libraries write there themselves.
    const QByteArray line = (qFormatLogMessage(type, context, message) + u'\n').toLocal8Bit();
    WriteAll(STDERR_FILENO, line.constData(), line.size());
}

// Qt aborts after a message that the environment made fatal: the message is among what was held
// back, and the abort goes on once it has been shown.
void PlatformStart::OnAbort(int) {
    if (savedStderr_ >= 0) dup2(savedStderr_, STDERR_FILENO);
    ShowHeldBack();
}

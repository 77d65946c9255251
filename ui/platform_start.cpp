/*
 * Swaps standard error for an in-memory file while the window system starts, with a Qt message
 * handler and a SIGALRM handler watching for failure. Three ways lead out: End undoes the swap and
 * can replay the text, Handle turns a fatal message into one line built from that text, and
 * OnNoAnswer prints a line prepared beforehand. The last two leave the process. The state is
 * static because neither handler receives an object.
 */
#include "ui/platform_start.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "words/say.h"

namespace {

// One write may take only part: after 10 of 30 bytes, 20 remain for the next turn. An interrupted
// call is retried; any other failure drops the rest silently.
void WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Which window system was asked for, as the environment says.
std::string WindowSystemSettings() {
    // With xcb asked for on display :97 this becomes "QT_QPA_PLATFORM=xcb, DISPLAY=:97"; unset and
    // empty variables are left out.
    std::string settings;
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        settings += (settings.empty() ? "" : ", ") + std::string(name) + "=" + value;
    }
    return settings;
}

bool IsPlatformGivenUp(std::string_view line) {
    return line.find("Could not load the Qt platform plugin") != std::string_view::npos ||
           line.find("Could not find the Qt platform plugin") != std::string_view::npos;
}

// "qt.qpa.xcb: could not connect to display :97" says "could not connect to display :97".
std::string_view WithoutCategory(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (!line.starts_with("qt.") || colon == std::string_view::npos ||
        line.substr(0, colon).find(' ') != std::string_view::npos) {
        return line;
    }
    return line.substr(colon + 2);
}

// Qt aborts at the first warning or critical message under these developer settings: what was
// held back would be lost with the process, so nothing is.
bool MessagesAreMadeFatal() {
    for (const char* name : {"QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

PlatformStart::PlatformStart(const char* sWhat, int iFailureStatus, bool bSayWhy) {
    sWhat_ = words::Say(sWhat);
    iFailureStatus_ = iFailureStatus;
    bSayWhy_ = bSayWhy;
    const std::string settings = WindowSystemSettings();
    sNoAnswerLine_ = "kelvaro: " +
                     words::Say("%1 (%2): the display did not answer within %3 s",
                                {sWhat_, settings, std::to_string(kLongestStartSeconds)}) +
                     "\n";
    starting_ = true;
    if (!MessagesAreMadeFatal()) {
        // The copy gets a descriptor of 3 or above, so it never lands on a closed standard stream.
        // If either descriptor cannot be had, standard error stays where it was.
        savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        heldBack_ = memfd_create("kelvaro-window-start", MFD_CLOEXEC);
        if (savedStderr_ >= 0 && heldBack_ >= 0) dup2(heldBack_, STDERR_FILENO);
        previousHandler_ = qInstallMessageHandler(Handle);
        bHandlerInstalled_ = true;
    }
    struct sigaction onAlarm {};
    onAlarm.sa_handler = OnNoAnswer;
    sigemptyset(&onAlarm.sa_mask);
    sigaction(SIGALRM, &onAlarm, &previousAlarm_);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    // Unblocked only once the handler is in place, since the default action of SIGALRM ends the
    // process.
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &previousMask_);
    alarm(kLongestStartSeconds);
}

// Still starting here means the start was left by an exception.
PlatformStart::~PlatformStart() {
    if (starting_) End(true);
}

void PlatformStart::End(bool bPassOn) {
    // A second call does nothing, as when the destructor runs after Done.
    if (!starting_) return;
    starting_ = false;
    // Cancelled before the old action returns, or a late alarm would reach that action instead.
    alarm(0);
    sigaction(SIGALRM, &previousAlarm_, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    if (bHandlerInstalled_) qInstallMessageHandler(previousHandler_);
    bHandlerInstalled_ = false;
    // Read before the file is closed below, and written only after standard error is back, so that
    // it reaches the real one.
    const std::string sHeldBack = HeldBack();
    if (savedStderr_ >= 0) {
        dup2(savedStderr_, STDERR_FILENO);
        close(savedStderr_);
        savedStderr_ = -1;
    }
    if (heldBack_ >= 0) close(heldBack_);
    heldBack_ = -1;
    if (bPassOn) WriteAll(STDERR_FILENO, sHeldBack.data(), sHeldBack.size());
}

std::string PlatformStart::HeldBack() {
    // Read where it lies, leaving the offset that standard error shares with it alone.
    std::string sHeldBack;
    char buffer[4096];
    // The text's length so far is the next offset: 5000 bytes come as 4096, then 904, then 0,
    // which ends the loop.
    for (ssize_t got; heldBack_ >= 0 && (got = pread(heldBack_, buffer, sizeof buffer,
                                                     static_cast<off_t>(sHeldBack.size()))) > 0;)
        sHeldBack.append(buffer, static_cast<std::size_t>(got));
    return sHeldBack;
}

// Each giving-up line makes the first non-blank line since the previous one the cause, or itself
// if there was none. Lines "a", given up, "b", "c", given up thus yield "b". Without any giving-up
// line, the first non-blank line serves.
std::string PlatformStart::CauseOfFailure(const std::string& sHeldBack) {
    std::string_view cause;
    std::string_view firstOfPlatform;
    std::string_view rest = sHeldBack;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (IsPlatformGivenUp(line)) {
            cause = firstOfPlatform.empty() ? line : firstOfPlatform;
            firstOfPlatform = {};
        } else if (firstOfPlatform.empty() && line.find_first_not_of(" \t\r") != line.npos) {
            firstOfPlatform = line;
        }
    }
    if (cause.empty()) cause = firstOfPlatform;
    if (cause.empty()) return words::Say("no window system could be reached");
    return std::string(WithoutCategory(cause));
}

void PlatformStart::Handle(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    const QByteArray line = (qFormatLogMessage(type, context, message) + u'\n').toLocal8Bit();
    if (type != QtFatalMsg) {
        // Into the held-back text, in order with what the libraries write there themselves.
        WriteAll(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
        return;
    }
    // Taken before End, which closes the file it is read from; End then restores standard error
    // for the line below.
    const std::string sCause = CauseOfFailure(HeldBack());
    End(false);
    if (bSayWhy_) {
        const std::string sLine =
            "kelvaro: " + sWhat_ + " (" + WindowSystemSettings() + "): " + sCause + "\n";
        WriteAll(STDERR_FILENO, sLine.data(), sLine.size());
    }
    // Leaves before Qt can abort on the fatal message, so the caller sees the chosen status.
    _exit(iFailureStatus_);
}

void PlatformStart::OnNoAnswer(int) {
    if (savedStderr_ >= 0) dup2(savedStderr_, STDERR_FILENO);
    WriteAll(STDERR_FILENO, sNoAnswerLine_.data(), sNoAnswerLine_.size());
    _exit(iFailureStatus_);
}

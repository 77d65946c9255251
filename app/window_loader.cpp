#include "app/window_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/window_interface.h"
#include "net/program_module.h"
#include "words/say.h"

// The window's code and Qt are loaded with dlopen only when a window or the usage box is needed,
// so batch mode starts like a small C program and works where no display, or not even Qt, is
// installed. A module rather than a helper program keeps one process: the window sees the same
// command line, and a failure to load comes back here to be reported.

namespace {

using WindowMain = KelvaroWindowMain;
using UsageBox = KelvaroUsageBox;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// What this program's window module says of itself; what another build's says differs.
constexpr KelvaroModuleStamp kWindowStamp = {KELVARO_WINDOW_INTERFACE,
                                             sizeof(KelvaroWindowEntries)};

template <typename Entry>
Entry FindEntry(const char* name, std::string& error) {
    bool bNoMemory = false;
    void* module = OpenProgramModule(KELVARO_MODULE_NAME, kWindowStamp, error, bNoMemory);
    if (module == nullptr) return nullptr;
    auto entry = reinterpret_cast<Entry>(dlsym(module, name));
    if (entry == nullptr) error = dlerror();
    return entry;
}

// Standard error that goes to a terminal, a pipe or a file is read as text by a person or a
// program, and a box waiting for OK would only hold up whatever started the program (a script,
// cron, nohup, CI). A start from a desktop launcher, whose standard error goes to /dev/null or the
// journal's socket, gets the box; so does none from a terminal.
bool NobodyReadsStandardError() {
    struct stat status {};
    if (isatty(STDIN_FILENO) || isatty(STDERR_FILENO)) return false;
    if (fstat(STDERR_FILENO, &status) != 0) return false;
    return !S_ISFIFO(status.st_mode) && !S_ISREG(status.st_mode);
}

}  // namespace

int RunWindow(int argc, char** argv) {
    if (!KELVARO_HAS_WINDOW) {
        std::fprintf(
            stderr, "kelvaro: %s\n",
            words::Say("this build has no window; give two or more words for batch mode").c_str());
        return kExitNoWindow;
    }
    // Qt picks its own platform when told to (the offscreen one in tests); otherwise a window
    // needs a display, and without one Qt would abort rather than say so.
    if (!HasDisplay() && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::fprintf(stderr, "kelvaro: %s\n",
                     words::Say("no display to open the window on (DISPLAY is not set)").c_str());
        return kExitNoWindow;
    }
    std::string error;
    const auto windowMain = FindEntry<WindowMain>("kelvaro_window_main", error);
    if (windowMain == nullptr) {
        std::fprintf(stderr, "kelvaro: %s\n",
                     words::Say("cannot load the window: %1", {error}).c_str());
        return kExitNoWindow;
    }
    return windowMain(argc, argv, kExitNoWindow);
}

void ShowUsageBox(int argc, char** argv) {
    if (!KELVARO_HAS_WINDOW || !HasDisplay() || !NobodyReadsStandardError()) return;
    std::string error;
    // Without the window's libraries the text on standard error has to do.
    if (const auto usageBox = FindEntry<UsageBox>("kelvaro_usage_box", error)) {
        usageBox(argc, argv, kUsageText, kExitUsage);
    }
}

/*
 * Turns the command line into one of the program's modes and that mode's result into the exit
 * status. main first opens the standard descriptors that came closed, sets the locale and calls
 * Run, which visits the variant ParseCommandLine returns: the window, a usage error, the help, the
 * version or a batch run. What was found closed travels along, because a batch run that needs it
 * is refused before it starts. A std::bad_alloc that leaves Run gets a status of its own.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/help_text.h"
#include "app/standard_descriptors.h"
#include "app/window_loader.h"
#include "words/say.h"
#include "words/translation.h"

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Text asked for on standard output: status 0, unless standard output could not take it.
template <typename... Texts>
int Print(const Texts&... texts) {
    (std::fputs(texts, stdout), ...);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return EXIT_SUCCESS;
    // Read before another library call can overwrite it.
    const int iError = errno;
    std::fprintf(
        stderr, "kelvaro: %s\n",
        words::Say("cannot write to standard output: %1", {std::strerror(iError)}).c_str());
    return kExitOutputFailed;
}

int Run(int argc, char** argv, const ClosedStandardDescriptors& closed) {
    // Views of the arguments where the system left them: a long text is not copied to be read.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The parsed variant is a temporary, so its alternative arrives as an rvalue: that lets
    // BatchRequest&& bind and the request be moved into RunBatch. std::visit wants one return type
    // from every handler, hence the casts to int.
    return std::visit(
        Overloaded{
            [&](InteractiveMode) { return RunWindow(argc, argv); },
            [&](const UsageError& error) {
                std::fprintf(stderr, "%s\n", kUsageText);
                if (!error.sDetail.empty()) std::fprintf(stderr, "%s\n", error.sDetail.c_str());
                std::fprintf(stderr, "%s\n", words::Say(kHelpHint).c_str());
                ShowUsageBox(argc, argv);
                return static_cast<int>(kExitUsage);
            },
            [](HelpRequest) { return Print(kUsageText, "\n", HelpText().c_str()); },
            [](VersionRequest) { return Print(kVersionText); },
            [&](BatchRequest&& request) {
                if (const auto refused = RefuseWithoutNeededDescriptors(request, closed)) {
                    return static_cast<int>(*refused);
                }
                return static_cast<int>(RunBatch(std::move(request)));
            },
        },
        ParseCommandLine(arguments));
}

}  // namespace

int main(int argc, char** argv) {
    const ClosedStandardDescriptors closed = OpenClosedStandardDescriptors();
    // The window's module follows the locale on its own, as the window draws every mark.
    words::FollowTheLocale(words::Marks::AsTheLocaleShows);
    try {
        return Run(argc, argv, closed);
    } catch (const std::bad_alloc&) {
        // A fixed text straight to fputs: Say builds a string, which could need the memory that
        // has just run out.
        std::fputs("kelvaro: out of memory\n", stderr);
        return kExitOutOfMemory;
    }
}

#include <cstdio>
#include <new>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/window_module.h"

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

int Run(int argc, char** argv) {
    // Views of the arguments where the system left them: a long text is not copied to be read.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return std::visit(
        Overloaded{
            [&](InteractiveMode) { return RunWindow(argc, argv); },
            [&](const UsageError& error) {
                std::fprintf(stderr, "%s\n", kUsageText);
                if (!error.sDetail.empty()) std::fprintf(stderr, "%s\n", error.sDetail.c_str());
                ShowUsageBox(argc, argv);
                return static_cast<int>(kExitUsage);
            },
            [](BatchRequest&& request) { return static_cast<int>(RunBatch(std::move(request))); },
        },
        ParseCommandLine(arguments));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("kelvaro: out of memory\n", stderr);
        return kExitOutOfMemory;
    }
}

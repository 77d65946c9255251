#include <cstdio>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return std::visit(
        Overloaded{
            [&](InteractiveMode) { return RunWindow(argc, argv); },
            [&](UsageError) {
                std::fprintf(stderr, "%s\n", kUsageText);
                ShowUsageBox(argc, argv);
                return static_cast<int>(kExitUsage);
            },
            [](const BatchRequest& request) { return static_cast<int>(RunBatch(request)); },
        },
        ParseCommandLine(ArgumentText(arguments)));
}

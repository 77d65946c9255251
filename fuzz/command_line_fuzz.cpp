// The command-line parser on arbitrary argument lists (arguments separated by NUL bytes, as the
// system hands them over): it never crashes, and whatever it returns is consistent with the
// arguments it was given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    for (std::size_t start = 0; start <= size;) {
        const std::size_t nul = std::min(input.find('\0', start), size);
        arguments.push_back(input.substr(start, nul - start));
        start = nul + 1;
    }
    const CommandLine result = ParseCommandLine(arguments);
    if (const auto* request = std::get_if<BatchRequest>(&result)) {
        // A request needs at least two arguments, and its text is made of them: never more code
        // units than they have bytes.
        if (arguments.size() < 2) std::abort();
        if (request->sText.size() > size) std::abort();
    }
    return 0;
}

// The command-line parser on arbitrary word lists (words separated by NUL bytes): it never
// crashes, and whatever it returns is consistent with the words it was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    const std::u16string arguments = ArgumentText(words);
    const CommandLine result = ParseCommandLine(arguments);
    if (const auto* request = std::get_if<BatchRequest>(&result)) {
        // A request needs at least two words, and its text comes from the arguments.
        if (arguments.find(u' ') == std::u16string::npos) std::abort();
        if (request->sText.size() > arguments.size()) std::abort();
    }
    return 0;
}

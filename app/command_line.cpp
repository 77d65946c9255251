#include "app/command_line.h"

#include <cstddef>

#include "app/port_number.h"
#include "codec/utf8.h"

namespace {

using Words = std::vector<std::u16string_view>;

std::u16string_view TrimSpaces(std::u16string_view sText) {
    const auto iFirst = sText.find_first_not_of(u' ');
    if (iFirst == std::u16string_view::npos) return {};
    const auto iLast = sText.find_last_not_of(u' ');
    return sText.substr(iFirst, iLast - iFirst + 1);
}

// Cuts at every single space: two adjacent spaces give an empty word between them.
Words CutAtSpaces(std::u16string_view sText) {
    Words words;
    if (sText.empty()) return words;
    std::size_t iStart = 0;
    for (;;) {
        const auto iSpace = sText.find(u' ', iStart);
        words.push_back(sText.substr(iStart, iSpace - iStart));
        if (iSpace == std::u16string_view::npos) return words;
        iStart = iSpace + 1;
    }
}

bool IsValueOption(std::u16string_view sWord) {
    return sWord == u"-h" || sWord == u"-c" || sWord == u"-p" || sWord == u"-s" || sWord == u"-S";
}

// Applies one option to the request; false when its value is not acceptable.
bool ApplyOption(std::u16string_view sOption, std::u16string_view sValue, BatchRequest& request) {
    if (sOption == u"-h") {
        request.sHost = sValue;
    } else if (sOption == u"-c") {
        // Only "n" or "N" switches CR LF off; nothing switches it back on.
        if (sValue == u"n" || sValue == u"N") request.bAppendCrLf = false;
    } else if (sOption == u"-p") {
        const auto iPort = ParsePortNumber(sValue);
        if (!iPort) return false;
        request.iPort = *iPort;
    } else {
        request.sText = sValue;
    }
    return true;
}

std::u16string_view RecordedOption(std::u16string_view sOption) {
    return sOption == u"-S" ? u"-s" : sOption;
}

}  // namespace

std::u16string ArgumentText(const std::vector<std::string>& arguments) {
    std::u16string sText;
    for (const auto& argument : arguments) {
        if (&argument != &arguments.front()) sText += u' ';
        sText += UTF8_Decode(argument);
    }
    return sText;
}

CommandLine ParseCommandLine(std::u16string_view sArguments) {
    const Words words = CutAtSpaces(TrimSpaces(sArguments));
    if (words.size() < 2) return InteractiveMode{};

    BatchRequest request;
    std::u16string_view sLastOption;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u16string_view sWord = words[i];
        if (IsValueOption(sWord)) {
            if (i + 1 == words.size()) return UsageError{};
            if (!ApplyOption(sWord, words[++i], request)) return UsageError{};
            sLastOption = RecordedOption(sWord);
        } else if (sLastOption == u"-s") {
            if (!request.sText.empty()) request.sText += u' ';
            request.sText += sWord;
        } else {
            return UsageError{};
        }
    }
    return request;
}

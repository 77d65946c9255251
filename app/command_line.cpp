#include "app/command_line.h"

#include <cstddef>

#include "app/port_number.h"
#include "codec/utf8.h"

namespace {

using Words = std::vector<std::string_view>;

// The words are compared as UTF-8: an option is ASCII, and a word that is not well-formed UTF-8
// can never equal one, just as its decoded form could not.
bool IsValueOption(std::string_view sWord) {
    return sWord == "-h" || sWord == "-c" || sWord == "-p" || sWord == "-s" || sWord == "-S";
}

// The text of "-s": its value word and the words after it up to the next option, one space
// between each, except that a word after an empty text becomes the text itself. Built in one
// piece, so that a long text is held once, with room for the CR LF that a batch run may add.
std::size_t ReadText(const Words& words, std::size_t iValue, std::u16string& sText) {
    std::size_t iEnd = iValue + 1;
    std::size_t iBytes = words[iValue].size();
    for (; iEnd < words.size() && !IsValueOption(words[iEnd]); ++iEnd)
        iBytes += 1 + words[iEnd].size();
    sText.clear();
    // A byte of UTF-8 makes at most one code unit.
    sText.reserve(iBytes + 2);
    for (std::size_t i = iValue; i < iEnd; ++i) {
        if (!sText.empty()) sText += u' ';
        sText += UTF8_Decode(words[i]);
    }
    return iEnd - 1;
}

// Applies one option to the request; false when its value is not acceptable.
bool ApplyOption(std::string_view sOption, std::string_view sValue, BatchRequest& request) {
    if (sOption == "-h") {
        request.sHost = UTF8_Decode(sValue);
    } else if (sOption == "-c") {
        // Only "n" or "N" switches CR LF off; nothing switches it back on.
        if (sValue == "n" || sValue == "N") request.bAppendCrLf = false;
    } else {
        const auto iPort = ParsePortNumber(UTF8_Decode(sValue));
        if (!iPort) return false;
        request.iPort = *iPort;
    }
    return true;
}

}  // namespace

CommandLine ParseCommandLine(const Words& words) {
    if (words.size() < 2) return InteractiveMode{};

    BatchRequest request;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view sWord = words[i];
        // A word that is not an option is only ever taken as part of the text, which ReadText
        // has already gathered: here it belongs nowhere.
        if (!IsValueOption(sWord) || i + 1 == words.size()) return UsageError{};
        if (sWord == "-s" || sWord == "-S") {
            i = ReadText(words, i + 1, request.sText);
        } else if (!ApplyOption(sWord, words[++i], request)) {
            return UsageError{};
        }
    }
    return request;
}

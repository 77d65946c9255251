#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a batch run is asked to do.
struct BatchRequest {
    std::u16string sHost;
    std::uint16_t iPort = 0;  // wide enough for every TCP port, 32768 to 65535 included
    bool bAppendCrLf = true;
    std::u16string sText;
};

struct InteractiveMode {};
struct UsageError {};

using CommandLine = std::variant<InteractiveMode, BatchRequest, UsageError>;

inline constexpr const char* kUsageText =
    "Usage Kelvaro -h RemoteHostIP -p RemoteHostPort -c Y|N {Send CrLF} -s StringToSend";

// Chooses the mode and reads a batch request from the words after the program's name, in UTF-8.
// The system hands the words over already cut, so each argument is one word and is never cut
// again: an option is only ever a whole argument, and the text given to "-s" keeps every
// character, spaces included, whatever it holds.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

#pragma once

#include <cstdint>
#include <string>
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

// The argument text as one string: the words after the program's name, decoded from UTF-8 and
// joined with single spaces. The shell has already cut the command line into words; joining them
// back lets the quoted text of "-s" keep its runs of spaces.
std::u16string ArgumentText(const std::vector<std::string>& arguments);

// Chooses the mode and reads a batch request from the argument text.
CommandLine ParseCommandLine(std::u16string_view sArguments);

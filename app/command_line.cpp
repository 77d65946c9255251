#include "app/command_line.h"

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <utility>

#include "codec/escapes.h"
#include "codec/utf8.h"
#include "net/host_text.h"
#include "net/port_number.h"

namespace {

using Words = std::vector<std::string_view>;

// An option that takes the word after it, and what that word is, as a usage error asks for it.
struct ValueOption {
    std::string_view sName;
    std::string_view sValue;
};
constexpr ValueOption kValueOptions[] = {
    {"-h", "an address such as 127.0.0.1"},
    {"-H", "a host name or address"},
    {"-c", "Y or N"},
    {"-p", "a port from 1 to 65535"},
    {"-s", "the text to send"},
    {"-S", "the text to send"},
    {"-w", "a time such as 200ms or 2.5 (seconds)"},
    {"-n", "the server's name"},
    {"-f", "a file of trusted certificates"},
    {"--starttls", "a protocol: smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres"},
    {"--cert", "a PEM file with the client certificate, its chain and its key"},
    {"--key", "a PEM file with the client certificate's key"},
};

// The words are compared as UTF-8: an option is ASCII, and a word that is not well-formed UTF-8
// can never equal one, just as its decoded form could not.
const ValueOption* FindValueOption(std::string_view sWord) {
    const auto* found = std::ranges::find(kValueOptions, sWord, &ValueOption::sName);
    return found == std::ranges::end(kValueOptions) ? nullptr : found;
}

bool IsValueOption(std::string_view sWord) {
    return FindValueOption(sWord) != nullptr;
}

// Options that stand alone, without a value word.
bool IsFlag(std::string_view sWord) {
    return sWord == "-o" || sWord == "-a" || sWord == "-e" || sWord == "-i" || sWord == "-I" ||
           sWord == "-N" || sWord == "-v" || sWord == "-t" || sWord == "-k";
}

bool IsOption(std::string_view sWord) {
    return IsValueOption(sWord) || IsFlag(sWord);
}

// The text of "-s": its value word and the words after it up to the next option, one space
// between each, except that a word after an empty text becomes the text itself. Built in one
// piece, so that a long text is held once, with room for the CR LF that a batch run may add.
std::size_t ReadText(const Words& words, std::size_t iValue, std::u16string& sText) {
    std::size_t iEnd = iValue + 1;
    std::size_t iBytes = words[iValue].size();
    for (; iEnd < words.size() && !IsOption(words[iEnd]); ++iEnd)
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

struct Flags {
    bool bEscapes = false;
    bool bText = false;
    bool bAddress = false;    // -h
    bool bHost = false;       // -H
    bool bTlsDetail = false;  // -n, -k, -f, --cert or --key
};

void ApplyFlag(std::string_view sFlag, BatchRequest& request, Flags& flags) {
    if (sFlag == "-o") request.bPrintReply = true;
    if (sFlag == "-a") request.bReadAll = true;
    if (sFlag == "-e") flags.bEscapes = true;
    if (sFlag == "-i") request.bStandardInput = true;
    if (sFlag == "-I") {
        request.bSession = true;
        request.bPrintReply = true;
    }
    if (sFlag == "-N") request.bEndSending = true;
    if (sFlag == "-v") {
        request.bShowChain = request.bVerbose;
        request.bVerbose = true;
    }
    if (sFlag == "-t") request.tls.bUse = true;
    if (sFlag == "-k") {
        request.tls.bCheck = false;
        flags.bTlsDetail = true;
    }
}

UsageError NotAServerName(std::string_view sOption, std::string_view sName) {
    return UsageError{"kelvaro: " + std::string(sOption) + " " + WithUnprintableEscaped(sName) +
                      ": cannot be sent as the server's name (SNI); " + kServerNameRule};
}

// The name TLS sends and checks: -n's, or else -H's when it is a name.
std::optional<UsageError> CheckServerName(const BatchRequest& request) {
    if (!request.tls.bUse || !request.tls.sName.empty() || !request.bAnyHost) return std::nullopt;
    if (request.host.kind != HostText::kName || ServerName(request.host.sHost)) return std::nullopt;
    return NotAServerName("-H", request.host.sHost);
}

// What the flags ask of the text once every word has been read.
std::optional<UsageError> ApplyTextFlags(const Flags& flags, BatchRequest& request) {
    if (flags.bAddress && flags.bHost) {
        return UsageError{"kelvaro: -h and -H: give the host by one of them, not both"};
    }
    if (auto error = CheckServerName(request)) return error;
    if (flags.bTlsDetail && !request.tls.bUse) {
        return UsageError{"kelvaro: -n, -k, -f, --cert and --key say how TLS is used: give -t too"};
    }
    if (!request.tls.sKeyFile.empty() && request.tls.sCertificateFile.empty()) {
        return UsageError{"kelvaro: --key is the key of --cert's certificate: give --cert too"};
    }
    if (request.startTls != nullptr && !request.tls.bUse) {
        return UsageError{"kelvaro: --starttls " + std::string(request.startTls->sName) +
                          " opens the way to TLS: give -t too"};
    }
    if (request.bSession && flags.bText) {
        return UsageError{
            "kelvaro: -I and -s: the session sends what is typed, a line at a time; "
            "-s sends a text"};
    }
    if (request.bSession && request.bStandardInput) {
        return UsageError{
            "kelvaro: -I and -i: give one of them: -I sends a line at a time, -i "
            "sends standard input as it is"};
    }
    if (request.bSession) {
        request.bEscapesPerLine = flags.bEscapes;
        return std::nullopt;
    }
    if (request.bStandardInput && flags.bText) {
        return UsageError{"kelvaro: -i and -s: give the bytes to send by one of them, not both"};
    }
    if (request.bStandardInput && flags.bEscapes) {
        return UsageError{"kelvaro: -i and -e: standard input is sent as it is; -e reads -s"};
    }
    if (!flags.bEscapes) return std::nullopt;
    EscapedBytes read = ReadEscapes(request.sText);
    if (auto* refused = std::get_if<EscapeRefused>(&read)) {
        return UsageError{"kelvaro: -s: " + WithUnprintableEscaped(UTF8_Encode(refused->sEscape)) +
                          " at " + std::to_string(refused->iPosition) + ": " + refused->sRule};
    }
    request.bytes = std::move(std::get<std::string>(read));
    request.sText = std::u16string();
    return std::nullopt;
}

UsageError NotAValue(std::string_view sOption, std::string_view sValue) {
    return UsageError{"kelvaro: " + std::string(sOption) + " " + WithUnprintableEscaped(sValue) +
                      ": give " + std::string(FindValueOption(sOption)->sValue)};
}

// "host:port", "[v6]:port" or "n.n.n.n:port", as other tools take them: the host and the port.
// An IPv6 address without brackets has more than one colon and is never read so.
std::optional<std::pair<std::string_view, std::string_view>> HostAndPort(std::string_view sText) {
    const std::size_t iColon = sText.rfind(':');
    if (iColon == std::string_view::npos || iColon == 0) return std::nullopt;
    std::string_view sHost = sText.substr(0, iColon);
    const std::string_view sPort = sText.substr(iColon + 1);
    if (!ParsePortNumber(UTF8_Decode(sPort))) return std::nullopt;
    if (sHost.size() > 2 && sHost.front() == '[' && sHost.back() == ']') {
        sHost = sHost.substr(1, sHost.size() - 2);
    } else if (sHost.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair{sHost, sPort};
}

// A port written into -H's host would be looked up as part of a name, and fail as one. (-h's
// word is checked as an address when the run starts, as every other word that is not one.)
std::optional<UsageError> PortInTheHost(std::string_view sValue) {
    const auto hostAndPort = HostAndPort(sValue);
    if (!hostAndPort) return std::nullopt;
    return UsageError{"kelvaro: -H " + WithUnprintableEscaped(sValue) +
                      ": the port goes in -p: -H " + WithUnprintableEscaped(hostAndPort->first) +
                      " -p " + std::string(hostAndPort->second)};
}

// Applies one option to the request; a usage error when its value is not acceptable.
std::optional<UsageError> ApplyOption(std::string_view sOption, std::string_view sValue,
                                      BatchRequest& request, Flags& flags) {
    if (sOption == "-w") {
        const auto wait = ParseReplyWait(sValue);
        if (!wait) return NotAValue(sOption, sValue);
        request.replyWait = *wait;
    } else if (sOption == "-h" || sOption == "-H") {
        if (sOption == "-H") {
            if (auto error = PortInTheHost(sValue)) return error;
        }
        request.sHost = UTF8_Decode(sValue);
        (sOption == "-H" ? flags.bHost : flags.bAddress) = true;
        request.bAnyHost = flags.bHost;
        request.host =
            ReadHostText(sValue, request.bAnyHost ? HostTextMode::kWindow : HostTextMode::kBatch);
    } else if (sOption == "--cert" || sOption == "--key") {
        (sOption == "--cert" ? request.tls.sCertificateFile : request.tls.sKeyFile) =
            std::string(sValue);
        flags.bTlsDetail = true;
    } else if (sOption == "--starttls") {
        request.startTls = FindStartTlsProtocol(sValue);
        if (request.startTls == nullptr) return NotAValue(sOption, sValue);
    } else if (sOption == "-n" || sOption == "-f") {
        // SNI carries a name, never an address, and a text that is no name would be sent as one.
        if (sOption == "-n" &&
            ReadHostText(sValue, HostTextMode::kWindow).kind != HostText::kName) {
            return UsageError{"kelvaro: -n " + WithUnprintableEscaped(sValue) +
                              ": give a host name; an address is checked without -n"};
        }
        if (sOption == "-n" && !ServerName(sValue)) return NotAServerName("-n", sValue);
        (sOption == "-n" ? request.tls.sName : request.tls.sTrustFile) = std::string(sValue);
        flags.bTlsDetail = true;
    } else if (sOption == "-c") {
        // An option there was meant as one: taken as the value, it would be dropped unseen.
        if (IsOption(sValue)) {
            return UsageError{"kelvaro: -c " + std::string(sValue) + ": -c takes Y or N, and " +
                              std::string(sValue) + " is an option"};
        }
        // Only "n" or "N" switches CR LF off; nothing switches it back on.
        if (sValue == "n" || sValue == "N") request.bAppendCrLf = false;
    } else {
        const auto iPort = ParsePortNumber(UTF8_Decode(sValue));
        if (!iPort) return NotAValue(sOption, sValue);
        request.iPort = *iPort;
        request.bPortGiven = true;
    }
    return std::nullopt;
}

// The digits of a decimal number, with at most one point: its value in thousandths, if it has no
// more than three decimals past the point (more would be under a microsecond of a second's
// worth), rounded up. Leading zeros do not count towards the seven digits a whole part may have.
std::optional<std::uint64_t> Thousandths(std::string_view sNumber) {
    const std::size_t iPoint = sNumber.find('.');
    std::string_view sWhole = sNumber.substr(0, iPoint);
    while (sWhole.size() > 1 && sWhole.front() == '0')
        sWhole.remove_prefix(1);
    const std::string_view sFraction =
        iPoint == std::string_view::npos ? std::string_view() : sNumber.substr(iPoint + 1);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if ((sWhole.empty() && sFraction.empty()) || sWhole.size() > 7 ||
        !std::ranges::all_of(sWhole, isDigit) || !std::ranges::all_of(sFraction, isDigit) ||
        (iPoint != std::string_view::npos && sFraction.empty())) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : sWhole)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    for (std::size_t i = 0; i < 3; ++i)
        value = value * 10 +
                (i < sFraction.size() ? static_cast<std::uint64_t>(sFraction[i] - '0') : 0);
    const bool bBeyond = sFraction.size() > 3 &&
                         sFraction.substr(3).find_first_not_of('0') != std::string_view::npos;
    return value + (bBeyond ? 1 : 0);
}

// A word quoted as the user gave it, so that an empty word or one with spaces can be seen.
std::string Quoted(std::string_view sWord) {
    std::string sQuoted = WithUnprintableEscaped(sWord);
    sQuoted.insert(sQuoted.begin(), '"');
    return sQuoted += '"';
}

// "kelvaro HOST PORT", as the tools that take the host and port as bare words are run.
std::optional<UsageError> HostAndPortAsWords(const Words& words) {
    if (words.size() < 2 || words[0].starts_with('-') || !ParsePortNumber(UTF8_Decode(words[1]))) {
        return std::nullopt;
    }
    const std::string sHost = WithUnprintableEscaped(words[0]);
    const bool bAddress = ReadHostText(words[0], HostTextMode::kBatch).kind == HostText::kAddress;
    return UsageError{"kelvaro: " + sHost + " " + std::string(words[1]) +
                      ": kelvaro takes the host by -h (an address) or -H (a name), and the port "
                      "by -p: kelvaro " +
                      (bAddress ? "-h " : "-H ") + sHost + " -p " + std::string(words[1]) +
                      " -s TEXT"};
}

// Why a word that belongs to no option is there, as far as the words tell. sAfter is the last
// option and its value before it, if any.
UsageError StrayWord(const Words& words, std::size_t i, const std::string& sAfter) {
    const std::string_view sWord = words[i];
    if (i == 0) {
        if (auto error = HostAndPortAsWords(words)) return std::move(*error);
    }
    if (sWord == "--help" || sWord == "--version") {
        return UsageError{"kelvaro: " + std::string(sWord) + " is given alone"};
    }
    const std::size_t iSpace = sWord.find(' ');
    if (iSpace != std::string_view::npos && IsOption(sWord.substr(0, iSpace))) {
        return UsageError{"kelvaro: " + Quoted(sWord) +
                          " is one word: give the option and its value as two"};
    }
    if (sWord.size() > 1 && sWord.front() == '-') {
        return UsageError{"kelvaro: " + WithUnprintableEscaped(sWord) + " is not an option"};
    }
    const std::string sWhere = sAfter.empty() ? "" : " after " + sAfter;
    return UsageError{"kelvaro: " + Quoted(sWord) + sWhere +
                      " belongs to no option; only the text of -s goes on over several words"};
}

// An option that ends the command line without its value.
UsageError NoValue(std::string_view sOption) {
    return UsageError{"kelvaro: " + std::string(sOption) + " is the last word: give " +
                      std::string(FindValueOption(sOption)->sValue) + " after it"};
}

}  // namespace

std::optional<std::chrono::milliseconds> ParseReplyWait(std::string_view sValue) {
    // In microseconds per unit of the number, whose value is read in thousandths.
    std::uint64_t iMicroseconds = 1'000'000;
    if (sValue.ends_with("ms")) {
        iMicroseconds = 1'000;
        sValue.remove_suffix(2);
    } else if (sValue.ends_with('s')) {
        sValue.remove_suffix(1);
    } else if (sValue.ends_with('m')) {
        iMicroseconds = 60'000'000;
        sValue.remove_suffix(1);
    }
    const auto thousandths = Thousandths(sValue);
    if (!thousandths) return std::nullopt;
    // Thousandths of a unit times microseconds per unit gives nanoseconds.
    const std::uint64_t iNanoseconds = *thousandths * iMicroseconds;
    const std::uint64_t iMilliseconds = (iNanoseconds + 999'999) / 1'000'000;
    if (iMilliseconds < 1 ||
        iMilliseconds > static_cast<std::uint64_t>(kLongestReplyWait.count())) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(iMilliseconds);
}

CommandLine ParseCommandLine(const Words& words) {
    if (words.size() == 1 && words[0] == "--help") return HelpRequest{};
    if (words.size() == 1 && words[0] == "--version") return VersionRequest{};
    if (words.size() < 2) return InteractiveMode{};

    BatchRequest request;
    Flags flags;
    std::string sLastOption;  // with its value, to place a stray word after it
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view sWord = words[i];
        if (IsFlag(sWord)) {
            ApplyFlag(sWord, request, flags);
            sLastOption = std::string(sWord);
            continue;
        }
        // A word that is not an option is only ever taken as part of the text, which ReadText
        // has already gathered: here it belongs nowhere.
        if (!IsValueOption(sWord)) return StrayWord(words, i, sLastOption);
        if (i + 1 == words.size()) return NoValue(sWord);
        if (sWord == "-s" || sWord == "-S") {
            i = ReadText(words, i + 1, request.sText);
            flags.bText = true;
            continue;
        }
        if (auto error = ApplyOption(sWord, words[++i], request, flags)) return std::move(*error);
        sLastOption = std::string(sWord) + " " + WithUnprintableEscaped(words[i]);
    }
    if (auto error = ApplyTextFlags(flags, request)) return std::move(*error);
    return request;
}

#include "app/command_line.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "app/option_table.h"
#include "codec/escapes.h"
#include "codec/utf8.h"
#include "net/host_text.h"
#include "net/port_number.h"
#include "words/say.h"

using words::Say;

namespace {

using Words = std::vector<std::string_view>;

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

// Which rows of the table the words gave, however often and in whichever spelling, with what
// each implies.
class GivenOptions {
  public:
    void Add(const OptionRow& row) {
        given_[Index(row)] = true;
        if (!row.sImplies.empty()) Add(*FindOption(row.sImplies));
    }
    bool Has(std::string_view sWord) const { return Has(*FindOption(sWord)); }
    bool Has(const OptionRow& row) const { return given_[Index(row)]; }

  private:
    static std::size_t Index(const OptionRow& row) {
        return static_cast<std::size_t>(&row - OptionTable().data());
    }
    // A place for every row, however many the table has.
    std::vector<bool> given_ = std::vector<bool>(OptionTable().size());
};

// The name TLS sends and checks: -n's, or else -H's when it is a name.
std::optional<UsageError> CheckServerName(const BatchRequest& request) {
    if (!request.tls.bUse || !request.tls.sName.empty() || !request.bAnyHost) return std::nullopt;
    if (request.host.kind != HostText::kName || ServerName(request.host.sHost)) return std::nullopt;
    return NotAServerName("-H", request.host.sHost);
}

// Options given together that cannot be, then options given without what they need, as the
// rows say, the first row's first.
std::optional<UsageError> CheckCombinations(const GivenOptions& given,
                                            const BatchRequest& request) {
    for (const OptionRow& row : OptionTable()) {
        if (!given.Has(row)) continue;
        for (const OptionRow::NotWith& other : row.notWith) {
            if (!given.Has(other.sOther)) continue;
            return UsageError{"kelvaro: " +
                              Say("%1 and %2: %3", {row.sWord, other.sOther, Say(other.sWhy)})};
        }
    }
    if (auto error = CheckServerName(request)) return error;
    if (request.tls.iMinVersion != 0 && request.tls.iMaxVersion != 0 &&
        request.tls.iMinVersion > request.tls.iMaxVersion) {
        return UsageError{"kelvaro: " + Say("--tls-min and --tls-max: the lowest version offered "
                                            "is above the highest")};
    }
    for (const OptionRow& row : OptionTable()) {
        if (!given.Has(row)) continue;
        for (const OptionRow::Needs& needed : row.needs) {
            if (given.Has(needed.sOther)) continue;
            return UsageError{"kelvaro: " + Say(needed.sWhy)};
        }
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
    return UsageError{"kelvaro: " + Say("%1 %2: kelvaro takes the host by -h (an address) or -H "
                                        "(a name), and the port by -p: kelvaro %3 %1 -p %2 -s TEXT",
                                        {sHost, words[1], bAddress ? "-h" : "-H"})};
}

// Why a word that belongs to no option is there, as far as the words tell. sAfter is the last
// option and its value before it, if any.
UsageError StrayWord(const Words& words, std::size_t i, const std::string& sAfter) {
    const std::string_view sWord = words[i];
    if (i == 0) {
        if (auto error = HostAndPortAsWords(words)) return std::move(*error);
    }
    if (const OptionRow* row = FindOption(sWord); row != nullptr) {
        return UsageError{"kelvaro: " + Say("%1 is given alone", {sWord})};
    }
    const std::size_t iSpace = sWord.find(' ');
    if (iSpace != std::string_view::npos && IsOption(sWord.substr(0, iSpace))) {
        return UsageError{"kelvaro: " + Say("%1 is one word: give the option and its value as two",
                                            {Quoted(sWord)})};
    }
    if (sWord.size() > 1 && sWord.front() == '-') {
        return UsageError{"kelvaro: " +
                          Say("%1 is not an option", {WithUnprintableEscaped(sWord)})};
    }
    if (sAfter.empty()) {
        return UsageError{"kelvaro: " + Say("%1 belongs to no option; only the text of -s goes on "
                                            "over several words",
                                            {Quoted(sWord)})};
    }
    return UsageError{"kelvaro: " +
                      Say("%1 after %2 belongs to no option; only the text of -s goes "
                          "on over several words",
                          {Quoted(sWord), sAfter})};
}

// An option that ends the command line without its value.
UsageError NoValue(std::string_view sOption) {
    return UsageError{"kelvaro: " + Say("%1 is the last word: give %2 after it",
                                        {sOption, Say(FindOption(sOption)->sValueRule)})};
}

// What -e asks of the text once every word has been read: a session reads each line through its
// escapes, a text is read through them here.
std::optional<UsageError> ApplyEscapes(const GivenOptions& given, BatchRequest& request) {
    if (request.bSession) {
        request.bEscapesPerLine = given.Has("-e");
        return std::nullopt;
    }
    if (!given.Has("-e")) return std::nullopt;
    EscapedBytes read = ReadEscapes(request.sText);
    if (auto* refused = std::get_if<EscapeRefused>(&read)) {
        return UsageError{
            "kelvaro: " +
            Say("-s: %1 at %2: %3", {WithUnprintableEscaped(UTF8_Encode(refused->sEscape)),
                                     std::to_string(refused->iPosition), Say(refused->sRule)})};
    }
    request.bytes = std::move(std::get<std::string>(read));
    request.sText = std::u16string();
    return std::nullopt;
}

std::optional<UsageError> ApplyGnuSpelling(const GnuWord& word, GivenOptions& given,
                                           BatchRequest& request) {
    if (!word.value) {
        for (int i = 0; i < 2; ++i)
            word.row->apply(*word.row, {}, request);
        given.Add(*word.row);
        return std::nullopt;
    }
    if (word.row->kind != OptionRow::kValue) {
        return UsageError{"kelvaro: " + Say("%1 takes no value after =", {word.sName})};
    }
    given.Add(*word.row);
    return word.row->apply(*word.row, *word.value, request);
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
    GivenOptions given;
    std::string sLastOption;  // with its value, to place a stray word after it
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view sWord = words[i];
        const OptionRow* row = FindOption(sWord);
        // GNU's spellings, where a word would otherwise belong nowhere: within a text they stay
        // words of the text.
        if (row == nullptr) {
            if (const auto joined = GnuSpelling(sWord)) {
                if (auto error = ApplyGnuSpelling(*joined, given, request))
                    return std::move(*error);
                sLastOption = WithUnprintableEscaped(sWord);
                continue;
            }
        }
        // A word that is not an option is only ever taken as part of the text, which ReadText
        // has already gathered: here it belongs nowhere.
        if (row == nullptr || row->kind == OptionRow::kAlone) {
            return StrayWord(words, i, sLastOption);
        }
        if (row->kind == OptionRow::kFlag) {
            given.Add(*row);
            if (row->apply != nullptr) row->apply(*row, {}, request);
            sLastOption = std::string(sWord);
            continue;
        }
        if (i + 1 == words.size()) return NoValue(sWord);
        if (row->kind == OptionRow::kText) {
            given.Add(*row);
            i = ReadText(words, i + 1, request.sText);
            continue;
        }
        given.Add(*row);
        ++i;
        if (auto error = row->apply(*row, words[i], request)) return std::move(*error);
        sLastOption = std::string(sWord) + " " + WithUnprintableEscaped(words[i]);
    }
    if (auto error = CheckCombinations(given, request)) return std::move(*error);
    if (auto error = ApplyEscapes(given, request)) return std::move(*error);
    return request;
}

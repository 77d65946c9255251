#pragma once

#include <optional>
#include <span>
#include <string_view>

struct BatchRequest;
struct UsageError;

// Every option of batch mode, a row each: the parser reads the words by it and --help is written
// from it; the bash completion and the manual page are checked against it by the tests. A new
// option is one new row.
struct OptionRow {
    enum Kind {
        kFlag,   // stands alone
        kValue,  // takes the word after it
        kText,   // takes the word after it and the words after that up to the next option
        kAlone,  // the only word of the command line (--help, --version)
    };
    // What the shell may complete after an option that takes a value.
    enum Completion { kNothing, kWords, kHostNames, kFileNames };
    // Another option this one cannot be given with, and why, as a usage error says it after
    // "kelvaro: THIS and OTHER: ".
    struct NotWith {
        std::string_view sOther{};
        std::string_view sWhy{};
    };
    // An option without which this one means nothing. The usage error is "kelvaro: " and sWhy.
    struct Needs {
        std::string_view sOther{};
        std::string_view sWhy{};
    };
    using Apply = std::optional<UsageError> (*)(const OptionRow& row, std::string_view sValue,
                                                BatchRequest& request);

    std::string_view sWord{};
    std::string_view sAlias{};  // another word for the same option, not offered by the completion
    Kind kind = kFlag;
    std::string_view sValue{};      // the value's name in --help: ADDRESS, Y|N, TIME, ...
    std::string_view sValueRule{};  // what a usage error asks for: "give a port from 1 to 65535"
    Apply apply = nullptr;          // fills the request's field; nothing for kText and kAlone
    std::span<const NotWith> notWith{};
    std::span<const Needs> needs{};
    std::string_view sImplies{};  // an option this one gives too, as if it had been given
    Completion completion = kNothing;
    std::string_view sCompletionWords{};  // for kWords, separated by spaces
    std::string_view sHelp{};             // its lines in --help, separated by LF

    bool Names(std::string_view sGiven) const {
        return sGiven == sWord || (!sAlias.empty() && sGiven == sAlias);
    }
};

// The rows, in the order --help and the completion list them.
std::span<const OptionRow> OptionTable();

// The row of a word that is an option, in either of its spellings; nothing for any other word.
// The words are compared as UTF-8: an option is ASCII, and a word that is not well-formed UTF-8
// can never equal one, just as its decoded form could not.
const OptionRow* FindOption(std::string_view sWord);

// The usage error for a name that TLS could not send as the server's (SNI), given by sOption.
UsageError NotAServerName(std::string_view sOption, std::string_view sName);

// Whether a word is an option of a batch run, which ends the text of -s.
// GNU's spellings of the table's options: a long option and its value in one word
// (--cert=me.pem), and -v twice as -vv.
struct GnuWord {
    const OptionRow* row;
    std::optional<std::string_view> value;  // none for -vv
    std::string_view sName;                 // the option as a word of its own
};
std::optional<GnuWord> GnuSpelling(std::string_view sWord);

// A word that is an option, in any of its spellings: what ends the text of -s.
inline bool IsOption(std::string_view sWord) {
    const OptionRow* row = FindOption(sWord);
    return (row != nullptr && row->kind != OptionRow::kAlone) || GnuSpelling(sWord).has_value();
}

/*
 * Joins the help from pieces that each go through words::Say first: an introduction, an entry per
 * row of the option table in its order, then fixed closing text. Indentation is added after
 * words::Say, so it follows the line breaks of the text that comes back.
 */
#include "app/help_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "app/option_table.h"
#include "words/say.h"

namespace {

// The 5 s is written out by hand and has to agree with the default of BatchRequest::replyWait.
constexpr std::string_view kIntroduction = words::ToTranslate(
    "\n"
    "With fewer than two words kelvaro opens its window. With two or more it connects, sends\n"
    "the text once, waits for the first block of the reply or 5 s, and ends:\n"
    "\n");

// These numbers repeat ExitStatus by hand, so a status added or changed there has to be changed
// here too.
constexpr std::string_view kStatusesAndExamples = words::ToTranslate(
    "\n"
    "A long option's value may follow it after = in the same word (--cert=me.pem), and -v -v\n"
    "may be written -vv.\n"
    "\n"
    "Exit status:\n"
    "  0  a reply block arrived\n"
    "  1  no reply within the reply wait (with --until: no line that matched)\n"
    "  2  usage error\n"
    "  3  the host is not an address (-h) or not a host (-H)\n"
    "  4  the connection could not be made: refused, unreachable, not found, no answer (said\n"
    "     in one line)\n"
    "  5  the window could not be opened\n"
    "  6  memory ran out\n"
    "  7  standard output could not take the reply, or was closed (-o)\n"
    "  8  standard input could not be read, or was closed (-i, -I)\n"
    "  9  TLS failed: the handshake, the certificate's check, or the service refused it;\n"
    "     or --starttls's opening: refused, an answer not expected, bytes before TLS\n"
    "\n"
    "Examples:\n"
    "  kelvaro -h 127.0.0.1 -p 7 -s hello -o\n"
    "              send hello and CR LF, print the reply (without -o nothing is printed)\n"
    "  kelvaro -H localhost -p 25 -o -s QUIT\n"
    "              a host given by name takes -H\n"
    "  kelvaro -t -f ca.pem -H mail.example.test -p 465 -v -s QUIT\n"
    "              TLS, the service's certificate checked against the CA in ca.pem too, and\n"
    "              each step said\n");

// Where the help of every option begins, two spaces in.
constexpr std::size_t kHelpColumn = 14;

// The first line gets no indent because the caller has already brought the output to the column.
// Every line ends in one LF whether or not sLines does: "a\nb" and "a\nb\n" give the same output.
void AppendIndented(std::string& sHelp, std::string_view sLines) {
    for (std::size_t iStart = 0; iStart < sLines.size();) {
        const std::size_t iEnd = std::min(sLines.find('\n', iStart), sLines.size());
        if (iStart > 0) sHelp.append(kHelpColumn, ' ');
        sHelp.append(sLines.substr(iStart, iEnd - iStart)) += '\n';
        iStart = iEnd + 1;
    }
}

// "  -p PORT     the remote port, 1 to 65535": an option too long for the column has its help on
// the lines after it.
void AppendOption(std::string& sHelp, const OptionRow& row) {
    // sHelp already holds the entries before this one, so the width is measured from here.
    const std::size_t iLineStart = sHelp.size();
    sHelp.append("  ").append(row.sWord);
    if (!row.sValue.empty()) sHelp.append(" ").append(row.sValue);
    const std::size_t iWidth = sHelp.size() - iLineStart;
    // "  -p PORT" is 9 wide and gets 5 spaces. At 13 one space is left; at 14 none would be, so
    // the help moves to the next line.
    if (iWidth < kHelpColumn) {
        sHelp.append(kHelpColumn - iWidth, ' ');
    } else {
        sHelp.append("\n").append(kHelpColumn, ' ');
    }
    AppendIndented(sHelp, words::Say(row.sHelp));
}

}  // namespace

std::string HelpText() {
    std::string sHelp = words::Say(kIntroduction);
    for (const OptionRow& row : OptionTable())
        AppendOption(sHelp, row);
    return sHelp.append(words::Say(kStatusesAndExamples));
}

// KELVARO_VERSION has to be a string literal, since the three parts are joined at compile time.
const char* const kVersionText = "kelvaro " KELVARO_VERSION "\n";

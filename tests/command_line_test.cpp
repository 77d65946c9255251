#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "codec/utf8.h"
#include "tests/hex.h"

namespace {

BatchRequest Request(std::u16string host, std::uint16_t port, bool appendCrLf,
                     std::u16string text) {
    BatchRequest request;
    request.sHost = std::move(host);
    request.iPort = port;
    request.bAppendCrLf = appendCrLf;
    request.sText = std::move(text);
    return request;
}

std::string Describe(const CommandLine& result) {
    if (std::holds_alternative<InteractiveMode>(result)) return "interactive";
    if (std::holds_alternative<HelpRequest>(result)) return "help";
    if (std::holds_alternative<VersionRequest>(result)) return "version";
    if (const auto* error = std::get_if<UsageError>(&result)) {
        return "usage error" + (error->sDetail.empty() ? "" : ": " + error->sDetail);
    }
    const auto& r = std::get<BatchRequest>(result);
    return std::string(r.bAnyHost ? "any host '" : "host '") + UTF8_Encode(r.sHost) + "' port " +
           std::to_string(r.iPort) + " crlf " + (r.bAppendCrLf ? "on" : "off") + " text '" +
           UTF8_Encode(r.sText) + "'" + (r.bPrintReply ? " print" : "") +
           (r.bReadAll ? " all" : "") + " wait " + std::to_string(r.replyWait.count()) +
           (r.bytes ? " bytes " + Hex(*r.bytes) : "") + (r.bStandardInput ? " stdin" : "") +
           (r.bEndSending ? " end" : "") + (r.bVerbose ? " verbose" : "");
}

BatchRequest Options(std::u16string text, bool print, bool all, int waitMs) {
    BatchRequest request = Request(u"", 0, true, std::move(text));
    request.bPrintReply = print;
    request.bReadAll = all;
    request.replyWait = std::chrono::milliseconds(waitMs);
    return request;
}

struct CommandLineCase {
    std::vector<std::string_view> arguments;
    CommandLine expected;
};

const CommandLine kUsage = UsageError{};
const CommandLine kWindow = InteractiveMode{};

void ExpectParsed(const std::vector<CommandLineCase>& cases) {
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(Describe(ParseCommandLine(arguments)), Describe(expected))
            << "arguments: " << testing::PrintToString(arguments);
    }
}

// The shell has cut these at every space, as a user types them without quotes.
TEST(CommandLine, ChoosesTheModeAndReadsTheRequest) {
    ExpectParsed({
        {{}, kWindow},
        {{"-h"}, kWindow},
        {{"anything"}, kWindow},
        {{"-h", "10.0.0.1", "-p", "80", "-s", "hello", "world"},
         Request(u"10.0.0.1", 80, true, u"hello world")},
        // only n or N switches CR LF off, and nothing switches it back on
        {{"-c", "n"}, Request(u"", 0, false, u"")},
        {{"-c", "N"}, Request(u"", 0, false, u"")},
        {{"-c", "no"}, Request(u"", 0, true, u"")},
        {{"-c", "y"}, Request(u"", 0, true, u"")},
        {{"-c", "Y"}, Request(u"", 0, true, u"")},
        {{"-c", "n", "-c", "Y"}, Request(u"", 0, false, u"")},
        {{"-S", "x"}, Request(u"", 0, true, u"x")},
        {{"-s", "a", "-s", "b"}, Request(u"", 0, true, u"b")},
        {{"-s", "a", "-h", "10.0.0.1"}, Request(u"10.0.0.1", 0, true, u"a")},
        {{"-S", "a", "b", "-c", "n"}, Request(u"", 0, false, u"a b")},
        {{"-s", "caf\xC3\xA9"}, Request(u"", 0, true, u"caf\u00E9")},
        {{"-s", "\xFF"}, Request(u"", 0, true, u"\uFFFD")},
        // a value word is never read as an option
        {{"-s", "-h"}, Request(u"", 0, true, u"-h")},
        {{"-s", "-h", "x"}, Request(u"", 0, true, u"-h x")},
        {{"-h", "-p", "-p", "7"}, Request(u"-p", 7, true, u"")},
        // ports: the whole TCP range, and nothing else
        {{"-p", "0"}, Request(u"", 0, true, u"")},
        {{"-p", "65535"}, Request(u"", 65535, true, u"")},
        {{"-p", "00080"}, Request(u"", 80, true, u"")},
        {{"-p", "65536"}, kUsage},
        {{"-p", "70000"}, kUsage},
        {{"-p", "000080"}, kUsage},
        {{"-p", "+80"}, kUsage},
        {{"-p", "-1"}, kUsage},
        {{"-p", "8O"}, kUsage},
        {{"-p", " 80"}, kUsage},
        {{"-p", ""}, kUsage},
        // words that belong nowhere
        {{"foo", "bar"}, kUsage},
        {{"-h", "10.0.0.1", "extra"}, kUsage},
        {{"-s", "a", "-p", "80", "b"}, kUsage},
        {{"-P", "80"}, kUsage},
        {{"-C", "n"}, kUsage},
        // an option with no value word after it
        {{"-h", "10.0.0.1", "-p"}, kUsage},
        {{"-s", "hi", "-c"}, kUsage},
        {{"-s", "hi", "-s"}, kUsage},
    });
}

// -H takes any host the window takes, -N and -v stand alone, and --help and --version as the
// only word are what every command-line tool means by them.
TEST(CommandLine, ReadsHostNamesEndOfInputVerboseAndHelp) {
    const auto anyHost = [](std::u16string host) {
        BatchRequest request = Request(std::move(host), 7, true, u"x");
        request.bAnyHost = true;
        return request;
    };
    const auto flagged = [](bool bEnd, bool bVerbose) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.bEndSending = bEnd;
        request.bVerbose = bVerbose;
        return request;
    };
    ExpectParsed({
        {{"-H", "localhost", "-p", "7", "-s", "x"}, anyHost(u"localhost")},
        {{"-H", "::1", "-p", "7", "-s", "x"}, anyHost(u"::1")},
        {{"-H", "a", "-H", "[::1]", "-p", "7", "-s", "x"}, anyHost(u"[::1]")},
        {{"-h", "10.0.0.1", "-H", "localhost"},
         UsageError{"kelvaro: -h and -H: give the host by one of them, not both"}},
        {{"-H", "localhost", "-h", "10.0.0.1"},
         UsageError{"kelvaro: -h and -H: give the host by one of them, not both"}},
        {{"-N", "-s", "x"}, flagged(true, false)},
        {{"-s", "x", "-v"}, flagged(false, true)},
        {{"-s", "x", "-N", "-v"}, flagged(true, true)},
        {{"--help"}, HelpRequest{}},
        {{"--version"}, VersionRequest{}},
        {{"--help", "-s"}, kUsage},
        {{"-s", "x", "--help"}, Request(u"", 0, true, u"x --help")},
        // an option after -c was meant as one, and is never dropped as -c's value
        {{"-c", "-o", "-s", "x"},
         UsageError{"kelvaro: -c -o: -c takes Y or N, and -o is an option"}},
        {{"-s", "x", "-c", "-N"},
         UsageError{"kelvaro: -c -N: -c takes Y or N, and -N is an option"}},
    });
}

// An empty argument is an empty word: inside the text it stands for one more space, anywhere
// else it belongs nowhere.
TEST(CommandLine, AnEmptyArgumentIsAnEmptyWord) {
    ExpectParsed({
        {{"-s", "hello", "", "world"}, Request(u"", 0, true, u"hello  world")},
        {{"-s", "a", "", "b", "", "", "c"}, Request(u"", 0, true, u"a  b   c")},
        {{"-s", ""}, Request(u"", 0, true, u"")},
        {{"-s", "", "hello"}, Request(u"", 0, true, u"hello")},
        {{"-s", "", "", "hello", "", "x"}, Request(u"", 0, true, u"hello  x")},
        {{"-h", "10.0.0.1", "", "-p", "80"}, kUsage},
        {{"", ""}, kUsage},
    });
}

// Quoted data is never read again as options: whatever a script passes as its text goes out
// whole, to where its options said.
TEST(CommandLine, AnArgumentIsNeverCutAgain) {
    ExpectParsed({
        {{"-h", "10.0.0.2", "-s", "x -h 127.0.0.1"},
         Request(u"10.0.0.2", 0, true, u"x -h 127.0.0.1")},
        {{"-p", "80", "-s", "hello -p 7777"}, Request(u"", 80, true, u"hello -p 7777")},
        {{"-s", "x -c N"}, Request(u"", 0, true, u"x -c N")},
        {{"-s", "ls -s"}, Request(u"", 0, true, u"ls -s")},
        {{"-s", "  two  spaces  "}, Request(u"", 0, true, u"  two  spaces  ")},
        {{"-s", "x   ", "-c", "Y"}, Request(u"", 0, true, u"x   ")},
        {{"-s", " a ", " b "}, Request(u"", 0, true, u" a   b ")},
        {{"-h 10.0.0.1", "-p 80"}, kUsage},
        {{"-c n", "x"}, kUsage},
    });
}

// -o, -a and -w are options wherever they stand: a word after the text that is exactly one of
// them ends the text. Quoted into the text's own argument, it is data.
TEST(CommandLine, ReadsTheReplyOptionsWhereverTheyStand) {
    ExpectParsed({
        {{"-o", "-s", "hi"}, Options(u"hi", true, false, 5000)},
        {{"-s", "ls", "-a"}, Options(u"ls", false, true, 5000)},
        {{"-s", "ls -a"}, Options(u"ls -a", false, false, 5000)},
        {{"-s", "a", "-o", "b"}, kUsage},
        {{"-a", "-o", "-a", "-w", "200ms", "-w", "2.5", "-s", "x"},
         Options(u"x", true, true, 2500)},
        {{"-s", "x", "-w", "1m"}, Options(u"x", false, false, 60000)},
        {{"-O", "-s", "x"}, kUsage},
        {{"-s", "x", "-w"}, kUsage},
        {{"-s", "x", "-w", "5x"},
         UsageError{"kelvaro: -w 5x: give a time such as 200ms or 2.5 (seconds)"}},
        {{"-w", "", "-s", "x"},
         UsageError{"kelvaro: -w : give a time such as 200ms or 2.5 (seconds)"}},
    });
}

BatchRequest Bytes(std::string bytes, bool appendCrLf = true) {
    BatchRequest request = Request(u"", 0, appendCrLf, u"");
    request.bytes = std::move(bytes);
    return request;
}

BatchRequest FromStandardInput(bool appendCrLf = true) {
    BatchRequest request = Request(u"", 0, appendCrLf, u"");
    request.bStandardInput = true;
    return request;
}

// -e reads the text through its escapes, wherever it stands; -i takes standard input instead of a
// text, and neither goes with the other nor -i with -s.
TEST(CommandLine, ReadsEscapesAndStandardInput) {
    ExpectParsed({
        {{"-e", "-s", "a\\x00b\\r\\n"}, Bytes(std::string("a\0b\r\n", 5))},
        {{"-s", "\\xff", "\\t", "-e", "-c", "n"}, Bytes("\xFF \t", false)},
        {{"-s", "a\\x00b"}, Request(u"", 0, true, u"a\\x00b")},
        {{"-s", "ls", "-e"}, Bytes("ls")},
        {{"-i", "-c", "n"}, FromStandardInput(false)},
        {{"-h", "10.0.0.1", "-i"},
         [] {
             BatchRequest request = FromStandardInput();
             request.sHost = u"10.0.0.1";
             return request;
         }()},
        {{"-e", "-s", "ab\\q"},
         UsageError{"kelvaro: -s: \\q at 3: not an escape; the escapes are \\\\ \\r \\n \\t "
                    "\\0 \\xHH"}},
        {{"-e", "-s", "\\01"},
         UsageError{"kelvaro: -s: \\01 at 1: \\0 before a digit would be octal; write \\x00"}},
        // positions count characters, and a refused escape shows its whole character
        {{"-e", "-s", "\xF0\x9F\x98\x80\\q"},
         UsageError{"kelvaro: -s: \\q at 2: not an escape; the escapes are \\\\ \\r \\n "
                    "\\t \\0 \\xHH"}},
        {{"-e", "-s", "\\\xF0\x9F\x98\x80"},
         UsageError{"kelvaro: -s: \\\xF0\x9F\x98\x80 at 1: not an escape; the escapes are "
                    "\\\\ \\r \\n \\t \\0 \\xHH"}},
        // control characters in a line for the terminal are written as escapes
        {{"-e", "-s", "\\\x1B[2J"},
         UsageError{"kelvaro: -s: \\\\x1B at 1: not an escape; the escapes are \\\\ \\r "
                    "\\n \\t \\0 \\xHH"}},
        {{"-s", "x", "-w", "\x1B[2J"},
         UsageError{"kelvaro: -w \\x1B[2J: give a time such as 200ms or 2.5 (seconds)"}},
        {{"-i", "-s", "x"},
         UsageError{"kelvaro: -i and -s: give the bytes to send by one of them, not both"}},
        {{"-i", "-e", "-c", "n"},
         UsageError{"kelvaro: -i and -e: standard input is sent as it is; -e reads -s"}},
    });
}

TEST(CommandLine, ReadsAReplyWaitAsATime) {
    const std::vector<std::pair<std::string_view, long>> accepted = {
        {"200ms", 200},   {"2.5", 2500}, {"2.5s", 2500},  {"1m", 60000},      {"1ms", 1},
        {"0.001", 1},     {"0.0001", 1}, {"0.0001ms", 1}, {"1.0001ms", 2},    {"3600", 3600000},
        {"60m", 3600000}, {"007", 7000}, {".5", 500},     {"00000001", 1000}, {"0003600", 3600000},
    };
    for (const auto& [text, ms] : accepted) {
        EXPECT_EQ(ParseReplyWait(text).value_or(std::chrono::milliseconds(-1)).count(), ms) << text;
    }
    for (const std::string_view text :
         {"", "0", "0ms", "0.000", "3600.001", "61m", "5x", "-1", "+1", "1.", "1.2.3", "ms", "s",
          "1 s", "1e3", "1h", "99999999999999999999", "00003601", "１"}) {
        EXPECT_FALSE(ParseReplyWait(text).has_value()) << text;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/address_check.h"
#include "app/command_line.h"
#include "codec/utf8.h"

namespace {

BatchRequest Request(std::u16string host, std::uint16_t port, bool appendCrLf,
                     std::u16string text) {
    return BatchRequest{std::move(host), port, appendCrLf, std::move(text)};
}

std::string Describe(const CommandLine& result) {
    if (std::holds_alternative<InteractiveMode>(result)) return "interactive";
    if (std::holds_alternative<UsageError>(result)) return "usage error";
    const auto& r = std::get<BatchRequest>(result);
    return "host '" + UTF8_Encode(r.sHost) + "' port " + std::to_string(r.iPort) + " crlf " +
           (r.bAppendCrLf ? "on" : "off") + " text '" + UTF8_Encode(r.sText) + "'";
}

struct CommandLineCase {
    std::u16string arguments;
    CommandLine expected;
};

const CommandLine kUsage = UsageError{};
const CommandLine kWindow = InteractiveMode{};

TEST(CommandLine, ChoosesTheModeAndReadsTheRequest) {
    const std::vector<CommandLineCase> cases = {
        {u"", kWindow},
        {u"-h", kWindow},
        {u"anything", kWindow},
        {u"   -h   ", kWindow},
        {u"-h 10.0.0.1 -p 80 -s hello world", Request(u"10.0.0.1", 80, true, u"hello world")},
        {u"  -h 10.0.0.1 -p 80 -s hi  ", Request(u"10.0.0.1", 80, true, u"hi")},
        // every space inside the text counts; leading empty words give way to the first word
        {u"-s hello  world", Request(u"", 0, true, u"hello  world")},
        {u"-s  hello", Request(u"", 0, true, u"hello")},
        {u"-s a  b   c", Request(u"", 0, true, u"a  b   c")},
        // only n or N switches CR LF off, and nothing switches it back on
        {u"-c n", Request(u"", 0, false, u"")},
        {u"-c N", Request(u"", 0, false, u"")},
        {u"-c no", Request(u"", 0, true, u"")},
        {u"-c y", Request(u"", 0, true, u"")},
        {u"-c Y", Request(u"", 0, true, u"")},
        {u"-c n -c Y", Request(u"", 0, false, u"")},
        {u"-S x", Request(u"", 0, true, u"x")},
        {u"-s a -s b", Request(u"", 0, true, u"b")},
        {u"-s a -h 10.0.0.1", Request(u"10.0.0.1", 0, true, u"a")},
        {u"-S a b -c n", Request(u"", 0, false, u"a b")},
        // a value word is never read as an option
        {u"-s -h", Request(u"", 0, true, u"-h")},
        {u"-h -p -p 7", Request(u"-p", 7, true, u"")},
        // ports: the whole TCP range, and nothing else
        {u"-p 0", Request(u"", 0, true, u"")},
        {u"-p 65535", Request(u"", 65535, true, u"")},
        {u"-p 00080", Request(u"", 80, true, u"")},
        {u"-p 65536", kUsage},
        {u"-p 70000", kUsage},
        {u"-p 000080", kUsage},
        {u"-p +80", kUsage},
        {u"-p -1", kUsage},
        {u"-p 8O", kUsage},
        {u"-p  -h", kUsage},  // an empty port word
        // words that belong nowhere
        {u"foo bar", kUsage},
        {u"-h 10.0.0.1 extra", kUsage},
        {u"-s a -p 80 b", kUsage},
        {u"-h 10.0.0.1  -p 80", kUsage},
        {u"-H 10.0.0.1", kUsage},
        {u"-P 80", kUsage},
        {u"-C n", kUsage},
        // an option with no value word after it
        {u"-h 10.0.0.1 -p", kUsage},
        {u"-s hi -c", kUsage},
        {u"-s hi -s", kUsage},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(Describe(ParseCommandLine(arguments)), Describe(expected))
            << "arguments: '" << UTF8_Encode(arguments) << "'";
    }
}

TEST(CommandLine, RebuildsTheArgumentTextFromTheShellsWords) {
    EXPECT_EQ(ArgumentText({}), u"");
    EXPECT_EQ(ArgumentText({"-s", "hello  world"}), u"-s hello  world");
    EXPECT_EQ(ArgumentText({"-s", "", "x"}), u"-s  x");
    EXPECT_EQ(ArgumentText({"-s", "caf\xC3\xA9"}), u"-s caf\u00E9");
    EXPECT_EQ(ArgumentText({"-s", "\xFF"}), u"-s \uFFFD");

    const auto request = std::get<BatchRequest>(
        ParseCommandLine(ArgumentText({"-h", "127.0.0.1", "-s", "  two  spaces  "})));
    EXPECT_EQ(request.sText, u"two  spaces");  // the outer spaces go with the trim
}

TEST(AddressCheck, AcceptsOnlyFourDecimalNumbersUpTo255) {
    const std::vector<std::pair<std::u16string, std::string>> accepted = {
        {u"10.0.0.1", "10.0.0.1"},
        {u"0.0.0.0", "0.0.0.0"},
        {u"255.255.255.255", "255.255.255.255"},
        {u"127.0.0.001", "127.0.0.1"},
        {u"010.001.000.099", "10.1.0.99"},
    };
    for (const auto& [host, address] : accepted) {
        EXPECT_EQ(CheckAddress(host).value_or("refused"), address) << UTF8_Encode(host);
    }
    for (const std::u16string host :
         {u"", u"256.1.1.1", u"1.2.3", u"1.2.3.4.5", u"myhost", u"1..2.3", u"1.2.3.", u".1.2.3",
          u"+1.2.3.4", u"-1.2.3.4", u"1.2.3.0x4", u"1.2.3.1000", u"0001.2.3.4", u" 1.2.3.4",
          u"1.2.3.4 ", u"::1", u"\uFF11.2.3.4"}) {
        EXPECT_FALSE(CheckAddress(host).has_value()) << UTF8_Encode(host);
    }
}

}  // namespace

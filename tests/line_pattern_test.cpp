#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/line_pattern.h"

namespace {

std::shared_ptr<const LinePattern> Pattern(const std::string& sPattern) {
    std::string sWhy;
    auto pattern = LinePattern::Compile(sPattern, sWhy);
    EXPECT_NE(pattern, nullptr) << sWhy;
    return pattern;
}

struct Case {
    std::string sPattern;
    std::vector<std::string> blocks;
    std::vector<std::size_t> taken;  // of each block
    bool bMatched;
};

}  // namespace

// Lines are matched whole, however the blocks cut them, without their line ends; the block that
// ends the matching line is the reply's only up to that line's end.
TEST(LinePattern, TheReplyEndsWithTheFirstLineThatMatches) {
    const std::vector<Case> cases = {
        {"^a (OK|NO|BAD)",
         {"* OK ready\r\n", "* CAPABILITY IMAP4rev1\r\na OK done\r\n* more\r\n"},
         {12, 35},
         true},
        {"^a OK$", {"a O", "K\r", "\nafter\n"}, {3, 2, 1}, true},
        {"^a OK$", {"a OK more\r\n", "a OKAY\n"}, {11, 7}, false},
        {"done", {"x\n", "done"}, {2, 4}, false},  // its end has not come yet
        {"^[^x]*$", {std::string("a\0b\n", 4)}, {4}, true},
        {"^220 ", {"220-first\r\n220 last\r\n", "ignored\r\n"}, {21, 0}, true},
    };
    for (const Case& test : cases) {
        ReplyUntil until(Pattern(test.sPattern));
        std::vector<std::size_t> taken;
        for (const std::string& block : test.blocks)
            taken.push_back(until.Take(block));
        EXPECT_EQ(taken, test.taken) << test.sPattern;
        EXPECT_EQ(until.Matched(), test.bMatched) << test.sPattern;
    }
}

// A last line without its end is matched when the service closes, and a line that never ends is
// matched in bounded pieces rather than held whole.
TEST(LinePattern, ALineWithoutItsEndIsMatchedAtTheCloseOrOnceItIsLong) {
    ReplyUntil closing(Pattern("^bye$"));
    closing.Take("hello\nbye");
    EXPECT_FALSE(closing.Matched());
    closing.End();
    EXPECT_TRUE(closing.Matched());

    ReplyUntil endless(Pattern("^x+$"));
    const std::string block(ReplyUntil::kLongestLine + 10, 'x');
    EXPECT_EQ(endless.Take(block), ReplyUntil::kLongestLine);
    EXPECT_TRUE(endless.Matched());
}

TEST(LinePattern, AnExpressionThatIsNoneSaysWhy) {
    std::string sWhy;
    EXPECT_EQ(LinePattern::Compile("a(b", sWhy), nullptr);
    EXPECT_FALSE(sWhy.empty());
}

// A pattern whose repetitions would take the regex library gigabytes to compile is refused
// before it is compiled; what people write for a reply's last line is not.
TEST(LinePattern, APatternThatWouldRepeatWithoutBoundIsRefused) {
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"a" + std::string(36, '+'), "a repetition right after another"},
        {"x*?", "a repetition right after another"},
        {"a{1,300}", "a bound over 255"},
        {"((a{1,255}){1,255}){1,255}", "it repeats too much to be compiled"},
        {"(x(a{2,200}){1,200})", "it repeats too much to be compiled"},
        {"(a*)*\\1", "a back-reference, which extended expressions do not have"},
    };
    for (const auto& [sPattern, sSaid] : refused) {
        std::string sWhy;
        EXPECT_EQ(LinePattern::Compile(sPattern, sWhy), nullptr) << sPattern;
        EXPECT_EQ(sWhy, sSaid) << sPattern;
    }
    for (const std::string sPattern :
         {"^a (OK|NO|BAD)", "^[0-9]{3} ", "[]a]+x", "[[:alpha:]]+$", "^(\\* |a )?OK", "x{2,}",
          "(a{1,100}){1,100}", "a{1,5}b{2}"}) {
        std::string sWhy;
        EXPECT_NE(LinePattern::Compile(sPattern, sWhy), nullptr) << sPattern << ": " << sWhy;
    }
}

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

// What -I sends of what is typed, however the input cuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/session_lines.h"

namespace {

struct Shaped {
    std::vector<std::string> sent;  // what each chunk, and the end, made
    std::vector<std::string> refused;
};

Shaped ShapeAll(bool bAppendCrLf, bool bEscapes, const std::vector<std::string>& chunks) {
    Shaped shaped;
    SessionLines lines(bAppendCrLf, bEscapes,
                       [&](const std::string& sWhy) { shaped.refused.push_back(sWhy); });
    for (const std::string& chunk : chunks)
        shaped.sent.push_back(lines.Shape(chunk, false));
    shaped.sent.push_back(lines.Shape({}, true));
    return shaped;
}

// A line goes out once its end has come, its LF as CR LF (a pasted CR LF once), or as typed with
// -c n; what is left at the end of input goes out then, as -i's last bytes do.
TEST(SessionLines, ALineGoesOutAtItsEnd) {
    struct Case {
        bool bAppendCrLf, bEscapes;
        std::vector<std::string> chunks;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {true, false, {"PING\n"}, {"PING\r\n", ""}},
        {true, false, {"SET a", " 1\nGE", "T a\n"}, {"", "SET a 1\r\n", "GET a\r\n", ""}},
        {true, false, {"pasted\r\nlines\r\n"}, {"pasted\r\nlines\r\n", ""}},
        {true, false, {"QUIT"}, {"", "QUIT\r\n"}},
        {false, false, {"a\r\nb"}, {"a\r\n", "b"}},
        {true, true, {"a\\tb\\x41\n"}, {"a\tbA\r\n", ""}},
        {false, true, {"\\0\n"}, {std::string("\0\n", 2), ""}},
        {true, false, {"\n"}, {"\r\n", ""}},
    };
    for (const Case& test : cases) {
        const Shaped shaped = ShapeAll(test.bAppendCrLf, test.bEscapes, test.chunks);
        EXPECT_EQ(shaped.sent, test.sent) << testing::PrintToString(test.chunks);
        EXPECT_TRUE(shaped.refused.empty());
    }
}

// A line whose escape is refused is not sent, and is said; the lines around it go out.
TEST(SessionLines, ALineWithARefusedEscapeIsNotSent) {
    const Shaped shaped = ShapeAll(true, true, {"one\nt\\qo\nthree\n"});
    EXPECT_EQ(shaped.sent, (std::vector<std::string>{"one\r\nthree\r\n", ""}));
    ASSERT_EQ(shaped.refused.size(), 1u);
    EXPECT_TRUE(shaped.refused[0].starts_with("-e: \\q at 2: ")) << shaped.refused[0];
    EXPECT_TRUE(shaped.refused[0].ends_with("; the line was not sent")) << shaped.refused[0];
}

// A line longer than the bound goes out in pieces as it comes, held no longer than the bound and
// one chunk, and the pieces make what the whole line would have made: no escape, character or
// CR LF cut in two.
TEST(SessionLines, ALongLineGoesOutInPiecesThatMakeTheWholeLine) {
    constexpr std::size_t kChunk = 1000;
    struct Case {
        bool bAppendCrLf, bEscapes;
        std::string sRepeated;  // the line, this over and over
        std::string sMakes;     // what each repetition makes
    };
    const std::vector<Case> cases = {
        {true, false, "abc\r", "abc\r"},
        {true, true, R"(\x41\\\0é\r)", std::string("A\\\0é\r", 6)},
        {false, true, R"(€\t\x7F)", "€\t\x7F"},
    };
    for (const Case& test : cases) {
        SessionLines lines(test.bAppendCrLf, test.bEscapes, [](const std::string&) {});
        std::string typed, sent, expected;
        while (typed.size() < 5 * SessionLines::kLongestLine) {
            typed += test.sRepeated;
            expected += test.sMakes;
        }
        for (std::size_t at = 0; at < typed.size(); at += kChunk) {
            sent += lines.Shape(typed.substr(at, kChunk), false);
            const std::size_t iTyped = std::min(at + kChunk, typed.size()) / test.sRepeated.size();
            const std::size_t iHeldAtMost =
                (SessionLines::kLongestLine + kChunk) / test.sRepeated.size() + 1;
            EXPECT_GE(sent.size() / test.sMakes.size() + iHeldAtMost, iTyped);
        }
        sent += lines.Shape("x\n", false);
        sent += lines.Shape({}, true);
        const std::string sWhole = expected + (test.bAppendCrLf ? "x\r\n" : "x\n");
        const auto differ = std::ranges::mismatch(sent, sWhole);
        EXPECT_TRUE(sent == sWhole)
            << testing::PrintToString(test.sRepeated) << ": " << sent.size() << " bytes sent of "
            << sWhole.size() << ", the first difference at " << (differ.in1 - sent.begin());
    }
}

// An escape refused in a long line stops the rest of that line, which is said; the next line
// goes out.
TEST(SessionLines, ARefusedEscapeInALongLineStopsItsRest) {
    std::vector<std::string> refused;
    SessionLines lines(true, true, [&](const std::string& sWhy) { refused.push_back(sWhy); });
    const std::string sStart(2 * SessionLines::kLongestLine, 'a');
    std::string sent = lines.Shape(sStart, false);
    EXPECT_EQ(sent, sStart);
    sent = lines.Shape("b\\q" + sStart, false);
    sent += lines.Shape(sStart + "\nnext\n", false);
    EXPECT_EQ(sent, "next\r\n");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], "-e: \\q at " + std::to_string(sStart.size() + 2) +
                              ": not an escape; the escapes are \\\\ \\r \\n \\t \\0 "
                              "\\xHH; the rest of the line was not sent");
}

}  // namespace

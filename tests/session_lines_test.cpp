// What -I sends of what is typed, however the input cuts it.
#include <gtest/gtest.h>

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

}  // namespace

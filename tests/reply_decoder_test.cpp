#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/reply_decoder.h"
#include "tests/hex.h"

namespace {

struct ReplyCase {
    const char* name;
    std::vector<std::string> blocks;
    std::u16string lastText;  // the text of the last block
};

// Line ends stay as they came; only the decoding and a character split by the network matter here.
TEST(ReplyDecoder, DecodesEachBlockKeepingSplitCharactersWhole) {
    const std::vector<ReplyCase> cases = {
        {"line ends as they came", {Bytes("4F 4B 0D 0A 61 0D 62 0A")}, u"OK\r\na\rb\n"},
        {"UTF-8", {Bytes("C3 A9")}, Units({0x00E9})},
        {"empty block", {Bytes("")}, u""},
        {"only the latest block", {"first", "second"}, u"second"},
        // a character split by the network shows whole in the block that completes it
        {"split after lead byte", {Bytes("61 C3"), Bytes("A9 62")}, Units({0x00E9, 0x62})},
        {"split four-byte group",
         {Bytes("F0 9F"), Bytes("98"), Bytes("80")},
         Units({0xD83D, 0xDE00})},
        {"held part alone shows nothing", {Bytes("E2 82")}, u""},
        // a group that cannot be completed is not held
        {"bad bytes are not held", {Bytes("61 80"), Bytes("62")}, u"b"},
        {"held bytes that go bad", {Bytes("C3"), Bytes("41")}, Units({0xFFFD, 0x41})},
    };
    for (const auto& [name, blocks, lastText] : cases) {
        ReplyDecoder decoder;
        std::u16string text;
        for (const auto& block : blocks)
            text = decoder.Decode(block);
        EXPECT_EQ(Hex(text), Hex(lastText)) << name;
    }
}

// Bytes held when the connection ends are the end of its text, and never the start of the next.
TEST(ReplyDecoder, FinishEndsAHeldCharacterAsReplacement) {
    ReplyDecoder decoder;
    EXPECT_EQ(Hex(decoder.Decode(Bytes("61 62 63 E2 82"))), Hex(u"abc"));
    EXPECT_EQ(Hex(decoder.Finish()), Hex(Units({0xFFFD})));
    EXPECT_EQ(Hex(decoder.Finish()), "");
    EXPECT_EQ(Hex(decoder.Decode(Bytes("AC"))), Hex(Units({0xFFFD})));
}

}  // namespace

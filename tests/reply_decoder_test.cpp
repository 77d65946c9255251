#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/reply_decoder.h"
#include "tests/hex.h"

namespace {

struct ReplyCase {
    const char* name;
    std::vector<std::string> blocks;
    std::u16string lastText;  // what the result box shows after the last block
};

TEST(ReplyDecoder, ShowsEachBlockDecodedWithCrMadeCrLf) {
    const std::vector<ReplyCase> cases = {
        {"CR LF gains an LF",
         {Bytes("4F 4B 0D 0A")},
         Units({0x4F, 0x4B, 0x0D, 0x0A, 0x0A, 0x0D, 0x0A})},
        {"lone CR", {Bytes("61 0D 62")}, Units({0x61, 0x0D, 0x0A, 0x62, 0x0D, 0x0A})},
        {"lone LF stays", {Bytes("61 0A")}, Units({0x61, 0x0A, 0x0D, 0x0A})},
        {"CR CR", {Bytes("0D 0D")}, Units({0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A})},
        {"UTF-8", {Bytes("C3 A9")}, Units({0x00E9, 0x0D, 0x0A})},
        {"empty block", {Bytes("")}, u"\r\n"},
        {"only the latest block", {"first", "second"}, u"second\r\n"},
        // a character split by the network shows whole in the block that completes it
        {"split after lead byte",
         {Bytes("61 C3"), Bytes("A9 62")},
         Units({0x00E9, 0x62, 0x0D, 0x0A})},
        {"split four-byte group",
         {Bytes("F0 9F"), Bytes("98"), Bytes("80")},
         Units({0xD83D, 0xDE00, 0x0D, 0x0A})},
        {"held part alone shows nothing", {Bytes("E2 82")}, u"\r\n"},
        // a group that cannot be completed is not held
        {"bad bytes are not held", {Bytes("61 80"), Bytes("62")}, u"b\r\n"},
        {"held bytes that go bad", {Bytes("C3"), Bytes("41")}, Units({0xFFFD, 0x41, 0x0D, 0x0A})},
    };
    for (const auto& [name, blocks, lastText] : cases) {
        ReplyDecoder decoder;
        std::u16string text;
        for (const auto& block : blocks)
            text = decoder.Decode(block);
        EXPECT_EQ(Hex(text), Hex(lastText)) << name;
    }
}

TEST(ReplyDecoder, ResetDropsHeldBytes) {
    ReplyDecoder decoder;
    decoder.Decode(Bytes("C3"));
    decoder.Reset();
    EXPECT_EQ(Hex(decoder.Decode(Bytes("A9"))), Hex(Units({0xFFFD, 0x0D, 0x0A})));
}

}  // namespace

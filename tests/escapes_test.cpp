#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "codec/escapes.h"
#include "codec/utf8.h"
#include "tests/hex.h"

namespace {

std::string Read(std::u16string_view text) {
    const EscapedBytes read = ReadEscapes(text);
    if (const auto* refused = std::get_if<EscapeRefused>(&read)) {
        return "refused " + UTF8_Encode(refused->sEscape) + " at " +
               std::to_string(refused->iPosition) + ": " + refused->sRule;
    }
    return Hex(std::get<std::string>(read));
}

TEST(Escapes, ReadsEveryEscapeAndRefusesWithThePosition) {
    std::u16string everyByte;
    std::string everyByteHex;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        constexpr char16_t kHex[] = u"0123456789abcdef";
        everyByte += std::u16string(u"\\x") + kHex[byte >> 4] + kHex[byte & 15];
        everyByteHex += std::string(everyByteHex.empty() ? "" : " ") +
                        Hex(std::string(1, static_cast<char>(byte)));
    }
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"plain", Hex("plain")},
        {u"", ""},
        {u"\\\\ \\r \\n \\t \\0", "5C 20 0D 20 0A 20 09 20 00"},
        {u"a\\x00b\\r\\n", "61 00 62 0D 0A"},
        {u"\\xff\\xFE\\x7f", "FF FE 7F"},
        {u"caf\u00E9\\t", "63 61 66 C3 A9 09"},
        {u"\\08 \\09", "00 38 20 00 39"},
        {everyByte, everyByteHex},
        {u"ab\\q", "refused \\q at 3: not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH"},
        {u"\\x4", "refused \\x at 1: \\x takes two hex digits, 00 to FF"},
        {u"12\\xg0", "refused \\x at 3: \\x takes two hex digits, 00 to FF"},
        {u"end\\", "refused \\ at 4: a backslash at the end escapes nothing; write \\\\ for one"},
        {u"\\01", "refused \\01 at 1: \\0 before a digit would be octal; write \\x00"},
        {u"\\07x", "refused \\07 at 1: \\0 before a digit would be octal; write \\x00"},
        {u"\\\\q \\q",
         "refused \\q at 5: not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH"},
        // a character outside the BMP is one character, and shows whole
        {u"\U0001F600\\q",
         "refused \\q at 2: not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH"},
        {u"\\\U0001F600",
         "refused \\\xF0\x9F\x98\x80 at 1: not an escape; the escapes are "
         "\\\\ \\r \\n \\t \\0 \\xHH"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Read(text), expected) << UTF8_Encode(text);

    // Where a text box puts its cursor: in code units, where a surrogate pair is two.
    EXPECT_EQ(std::get<EscapeRefused>(ReadEscapes(u"\U0001F600\U0001F600\\q")).iOffset, 4u);

    // A long text: runs between escapes go out whole.
    const std::u16string run(100000, u'\u20AC');
    EXPECT_EQ(std::get<std::string>(ReadEscapes(run + u"\\n" + run)),
              UTF8_Encode(run) + "\n" + UTF8_Encode(run));
}

// What a paste puts in: the box then shows what goes out, and reads back as the pasted text.
TEST(Escapes, WritesAPasteSoThatItReadsBack) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"GET / HTTP/1.0\r\n\r\n", u"GET / HTTP/1.0\\r\\n\\r\\n"},
        {u"C:\\temp", u"C:\\\\temp"},
        {std::u16string(u"a\0b\x1B\x7F\tz", 7), u"a\\0b\\x1B\\x7F\\tz"},
        // A NUL before a digit that would make \0 octal, and one at the very end.
        {std::u16string(u"\0"
                        u"7\0",
                        3),
         u"\\x007\\0"},
        {u"caf\u00E9", u"caf\u00E9"},
        // A C1 control and a bidirectional override, as their UTF-8 bytes.
        {u"a\u009Bb\u202Ec", u"a\\xC2\\x9Bb\\xE2\\x80\\xAEc"},
    };
    for (const auto& [pasted, written] : cases) {
        EXPECT_EQ(UTF8_Encode(WriteEscapes(pasted)), UTF8_Encode(written));
        EXPECT_EQ(std::get<std::string>(ReadEscapes(WriteEscapes(pasted))), UTF8_Encode(pasted));
    }
}

// What comes from outside is made safe whole: controls C0 and C1, DEL, the characters that
// reorder text and the bytes that are no well-formed UTF-8 are escaped, everything else stays,
// and the escapes read back as the bytes that came.
TEST(Escapes, TextFromOutsideHasNothingUnprintableLeft) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain words, caf\xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80", ""},
        {"a\nb\rc\td\x1B[2K\x7F", "a\\x0Ab\\x0Dc\\x09d\\x1B[2K\\x7F"},
        {std::string("\0"
                     "1\0",
                     3),
         "\\x001\\0"},
        {"x\xC2\x9B"
         "1A",
         "x\\xC2\\x9B1A"},  // U+009B, CSI
        {"x\x9B"
         "1A",
         "x\\x9B1A"},                                         // 0x9B alone, CSI on many terminals
        {"\xE2\x80\xAEmoc.knab", "\\xE2\\x80\\xAEmoc.knab"},  // U+202E
        {"\xE2\x81\xA6\xE2\x80\x8F\xD8\x9C\xE2\x80\xA8",
         "\\xE2\\x81\\xA6\\xE2\\x80\\x8F\\xD8\\x9C\\xE2\\x80\\xA8"},
        {"\xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82",
         "\\xC0\\x80 \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80 \\xE2\\x82"},
    };
    for (const auto& [outside, escaped] : cases) {
        const std::string sSafe = WithUnprintableEscaped(outside);
        EXPECT_EQ(sSafe, escaped.empty() ? outside : escaped) << Hex(outside);
        EXPECT_EQ(std::get<std::string>(ReadEscapes(UTF8_Decode(sSafe))), outside) << Hex(outside);
    }
}

}  // namespace

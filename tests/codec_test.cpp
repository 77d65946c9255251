#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/cpu_features.h"
#include "codec/utf8.h"
#include "codec/utf8_paths.h"
#include "tests/hex.h"

namespace {

struct CodecCase {
    std::u16string text;
    std::string bytes;
};

// Valid text and its UTF-8 form: both directions must agree.
const std::vector<CodecCase> kValidCases = {
    {u"", Bytes("")},
    {u"Hi\r\n", Bytes("48 69 0D 0A")},
    {Units({0x7F, 0x80}), Bytes("7F C2 80")},
    {Units({0x00E9}), Bytes("C3 A9")},
    {Units({0x07FF}), Bytes("DF BF")},
    {Units({0x0800}), Bytes("E0 A0 80")},
    {Units({0x20AC}), Bytes("E2 82 AC")},
    {Units({0xFFFF}), Bytes("EF BF BF")},
    {Units({0xD83D, 0xDE00}), Bytes("F0 9F 98 80")},
    {Units({0xD800, 0xDC00}), Bytes("F0 90 80 80")},
    {Units({0xDBFF, 0xDFFF}), Bytes("F4 8F BF BF")},
};

using utf8_paths::Path;

// A run of n characters of every UTF-8 length, in both forms, to put a case at any place in the
// blocks that either path works on; it starts and ends with ASCII, so nothing merges with a case.
const std::vector<CodecCase> kCharacters = {
    {u"x", "x"},
    {Units({0x00E9}), Bytes("C3 A9")},
    {Units({0x20AC}), Bytes("E2 82 AC")},
    {u"y", "y"},
    {Units({0xD83D, 0xDE00}), Bytes("F0 9F 98 80")},
};

CodecCase Mixed(std::size_t n) {
    CodecCase run;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& piece = kCharacters[i % kCharacters.size()];
        run.text += piece.text;
        run.bytes += piece.bytes;
    }
    if (n > 0) {
        run.text += u'x';
        run.bytes += 'x';
    }
    return run;
}

// Every table runs through both paths: the scalar loop alone, and the AVX-512 loop with the
// scalar one taking what the vector loop hands it. Each case stands alone and then amid text at
// every place around two blocks of the wider path.
struct Utf8Paths : testing::TestWithParam<Path> {
    void SetUp() override {
        if (!utf8_paths::Available(GetParam())) GTEST_SKIP() << "no AVX-512 here";
    }
    std::string Encode(std::u16string_view text) { return utf8_paths::Encode(GetParam(), text); }
    std::u16string Decode(std::string_view bytes) { return utf8_paths::Decode(GetParam(), bytes); }

    template <typename Check>
    void AtEveryPlace(const CodecCase& c, Check check) {
        check(c.text, c.bytes);
        const CodecCase after = Mixed(40);
        for (std::size_t before = 1; before <= 40; ++before) {
            const CodecCase prefix = Mixed(before);
            check(prefix.text + c.text + after.text, prefix.bytes + c.bytes + after.bytes);
        }
    }
    void ExpectDecodes(const CodecCase& c) {
        AtEveryPlace(c, [&](const std::u16string& text, const std::string& bytes) {
            EXPECT_EQ(Hex(Decode(bytes)), Hex(text)) << Hex(bytes);
        });
    }
    void ExpectEncodes(const CodecCase& c) {
        AtEveryPlace(c, [&](const std::u16string& text, const std::string& bytes) {
            EXPECT_EQ(Hex(Encode(text)), Hex(bytes)) << Hex(text);
        });
    }
};

INSTANTIATE_TEST_SUITE_P(, Utf8Paths, testing::Values(Path::kScalar, Path::kAvx512),
                         [](const auto& param) {
                             return param.param == Path::kScalar ? "Scalar" : "Avx512";
                         });

TEST_P(Utf8Paths, EncodesAndDecodesValidText) {
    for (const auto& c : kValidCases) {
        ExpectEncodes(c);
        ExpectDecodes(c);
    }
}

TEST_P(Utf8Paths, EncodesUnpairedSurrogatesAsReplacement) {
    const std::vector<CodecCase> cases = {
        {Units({0xD83D}), Bytes("EF BF BD")},
        {Units({0xDE00}), Bytes("EF BF BD")},
        {Units({0xD83D, u'A'}), Bytes("EF BF BD 41")},
        {Units({0xDE00, 0xD83D}), Bytes("EF BF BD EF BF BD")},
        {Units({0xD83D, 0xD83D, 0xDE00}), Bytes("EF BF BD F0 9F 98 80")},
    };
    for (const auto& c : cases)
        ExpectEncodes(c);
}

// Ill-formed input in the manner of the well-known UTF-8 stress tests; each bad subpart becomes
// one U+FFFD and the byte that showed it was bad is decoded on its own.
TEST_P(Utf8Paths, DecodesIllFormedInputByMaximalSubpart) {
    constexpr char16_t R = 0xFFFD;
    const std::vector<CodecCase> cases = {
        // unexpected continuation bytes
        {Units({R}), Bytes("80")},
        {Units({R, u'A'}), Bytes("80 41")},
        {Units({R, R, R}), Bytes("80 BF 80")},
        // lone start bytes followed by something else
        {Units({R, u'A'}), Bytes("C3 41")},
        {Units({R, u'A', u'B'}), Bytes("C2 41 42")},
        {Units({R, u'A'}), Bytes("E2 82 41")},
        // sequences cut off by the end of the input
        {Units({R}), Bytes("C3")},
        {Units({R}), Bytes("E2 82")},
        {Units({R}), Bytes("E0 A0")},
        {Units({R}), Bytes("F0 9F 98")},
        {Units({u'a', R}), Bytes("61 F1 80 80")},
        {Units({R, R, R, R, u'A'}), Bytes("E1 80 E2 F0 91 92 F1 BF 41")},
        // impossible bytes
        {Units({R}), Bytes("FE")},
        {Units({R, R, R, R}), Bytes("FE FE FF FF")},
        {Units({R, R, R, R}), Bytes("F5 80 80 80")},
        {Units({R, R, R, R, R}), Bytes("F8 88 80 80 80")},
        // overlong forms
        {Units({R, R}), Bytes("C0 AF")},
        {Units({R, R}), Bytes("C1 BF")},
        {Units({R, R, R}), Bytes("E0 80 AF")},
        {Units({R, R, R}), Bytes("E0 9F BF")},
        {Units({R, R, R, R}), Bytes("F0 8F BF BF")},
        // beyond U+10FFFF
        {Units({R, R, R, R}), Bytes("F4 90 80 80")},
        // encoded surrogates, a pair among them
        {Units({R, R, R}), Bytes("ED A0 80")},
        {Units({R, R, R}), Bytes("ED BF BF")},
        {Units({R, R, R, R, R, R}), Bytes("ED A0 BD ED B8 80")},
    };
    for (const auto& c : cases)
        ExpectDecodes(c);
}

// The ASCII fast paths work on blocks; a wider character at any place around a block boundary
// must come out the same as anywhere else.
TEST_P(Utf8Paths, HandlesWideCharactersAtEveryOffsetAroundBlocks) {
    // Two steps of the widest ASCII block, 64 units, with room after the character for both.
    for (std::size_t offset = 0; offset < 136; ++offset) {
        for (const auto& [wide, bytes] :
             {CodecCase{Units({0x00E9}), Bytes("C3 A9")},
              CodecCase{Units({0x20AC}), Bytes("E2 82 AC")},
              CodecCase{Units({0xD83D, 0xDE00}), Bytes("F0 9F 98 80")}}) {
            const std::u16string text =
                std::u16string(offset, u'x') + wide + std::u16string(70, u'y');
            const std::string encoded = std::string(offset, 'x') + bytes + std::string(70, 'y');
            EXPECT_EQ(Encode(text), encoded) << offset;
            EXPECT_EQ(Decode(encoded), text) << offset;
        }
        const std::string bad = std::string(offset, 'x') + Bytes("FF") + std::string(20, 'y');
        EXPECT_EQ(Decode(bad), std::u16string(offset, u'x') + u'\xFFFD' + std::u16string(20, u'y'));
    }
}

// Text in a single-byte set (Latin-1's accents between ASCII letters) is a U+FFFD for each byte
// above ASCII, however the bytes stand against a block's end: the vector path takes such blocks
// whole, and must give what the scalar loop gives, a byte followed by a continuation, a lead or
// the end of the input included.
TEST_P(Utf8Paths, DecodesSingleByteTextAByteAUnit) {
    const std::string sLatin1 = "Voil\xE0 l'\xE9t\xE9 \xE0 Z\xFCrich, gar\xE7on. ";
    std::string sText;
    while (sText.size() < 300)
        sText += sLatin1;
    std::u16string expected;
    for (const char byte : sText)
        expected +=
            static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\xFFFD';
    EXPECT_EQ(Decode(sText), expected);
    for (std::size_t offset = 0; offset < 136; ++offset) {
        for (const char lone : {'\xE9', '\x80', '\xC3', '\xFF'}) {
            for (const std::string& after :
                 {std::string(70, 'y'), Bytes("80") + std::string(69, 'y'),
                  Bytes("C3 A9") + std::string(68, 'y'), Bytes("A9"), std::string()}) {
                const std::string bytes = std::string(offset, 'x') + lone + after;
                ASSERT_EQ(Hex(Decode(bytes)), Hex(utf8_paths::Decode(Path::kScalar, bytes)))
                    << Hex(bytes);
            }
        }
    }
}

TEST_P(Utf8Paths, RoundTripsEveryScalarValue) {
    std::u16string text;
    std::size_t expectedBytes = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            text += static_cast<char16_t>(cp);
        } else {
            text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        expectedBytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    const std::string bytes = Encode(text);
    EXPECT_EQ(bytes.size(), expectedBytes);
    EXPECT_TRUE(Decode(bytes) == text);
}

// The vector path must agree with the scalar one on anything: well-formed text of every group
// length with a few bytes or units put wrong at random places, so that most blocks are nearly
// well-formed and the rest have their error at any place.
TEST_P(Utf8Paths, AgreesWithTheScalarPathOnDamagedText) {
    std::mt19937 random(20261213);
    const std::vector<char> badBytes = {'\x80', '\xBF', '\xC0', '\xC2', '\xE0', '\xED',
                                        '\xF0', '\xF4', '\xF5', '\xFF', '\x41', '\x9F'};
    const std::vector<char16_t> badUnits = {0xD83D, 0xDE00, 0xDBFF, 0xDC00, u'a', 0x7FF};
    for (int round = 0; round < 4000; ++round) {
        CodecCase damaged;
        for (std::size_t length = random() % 80; length > 0; --length) {
            const auto& piece = kCharacters[random() % kCharacters.size()];
            damaged.text += piece.text;
            damaged.bytes += piece.bytes;
        }
        for (std::size_t damage = random() % 4; damage > 0 && !damaged.text.empty(); --damage) {
            damaged.bytes[random() % damaged.bytes.size()] = badBytes[random() % badBytes.size()];
            damaged.text[random() % damaged.text.size()] = badUnits[random() % badUnits.size()];
        }
        const auto& [text, bytes] = damaged;
        ASSERT_EQ(Hex(Decode(bytes)), Hex(utf8_paths::Decode(Path::kScalar, bytes))) << Hex(bytes);
        ASSERT_EQ(Hex(Encode(text)), Hex(utf8_paths::Encode(Path::kScalar, text))) << Hex(text);
    }
}

// Bytes of every value at random, as a binary reply is: mostly ill-formed groups of every kind,
// at every place in a block.
TEST_P(Utf8Paths, AgreesWithTheScalarPathOnRandomBytes) {
    std::mt19937 random(20270105);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() & 0xFF);
        ASSERT_EQ(Hex(Decode(bytes)), Hex(utf8_paths::Decode(Path::kScalar, bytes))) << Hex(bytes);
    }
}

// The program's own entry points take the fastest path there is, with the same results.
TEST(Utf8Codec, EntryPointsGiveWhatEitherPathGives) {
    const CodecCase mixed = Mixed(100);
    EXPECT_EQ(UTF8_Encode(mixed.text), mixed.bytes);
    EXPECT_EQ(UTF8_Decode(mixed.bytes), mixed.text);
}

TEST(Utf8Codec, TellsHowManyTrailingBytesAreAnUnfinishedCharacter) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {Bytes(""), 0},
        {Bytes("41"), 0},
        {Bytes("C3 A9"), 0},
        {Bytes("C3"), 1},
        {Bytes("41 C3"), 1},
        {Bytes("E2"), 1},
        {Bytes("E2 82"), 2},
        {Bytes("F0 9F"), 2},
        {Bytes("F0 9F 98"), 3},
        {Bytes("41 F0 9F 98"), 3},
        {Bytes("F0 9F 98 80"), 0},
        {Bytes("80"), 0},  // a stray continuation byte cannot be finished
        {Bytes("80 80 80"), 0},
        {Bytes("E0 80"), 0},  // would be overlong whatever follows
        {Bytes("ED A0"), 0},  // would be a surrogate
        {Bytes("F4 90"), 0},  // would be beyond U+10FFFF
        {Bytes("F5"), 0},
        {Bytes("C0"), 0},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(UTF8_IncompleteTailLength(bytes), expected) << Hex(bytes);
    }
}

}  // namespace

#if defined(__x86_64__)
// The codec reads the processor's features itself, when first asked, rather than through the
// compiler's check that runs at every start: it must find what the compiler's check finds, or the
// fast loops would run where they cannot, or never run.
TEST(CpuFeatures, AreWhatTheCompilersOwnCheckFinds) {
    const CpuFeatures features = ReadCpuFeatures();
    __builtin_cpu_init();
    EXPECT_EQ(features.avx512f, __builtin_cpu_supports("avx512f") != 0);
    EXPECT_EQ(features.avx512bw, __builtin_cpu_supports("avx512bw") != 0);
    EXPECT_EQ(features.avx512vl, __builtin_cpu_supports("avx512vl") != 0);
    EXPECT_EQ(features.avx512vbmi2, __builtin_cpu_supports("avx512vbmi2") != 0);
    EXPECT_EQ(features.popcnt, __builtin_cpu_supports("popcnt") != 0);
    EXPECT_EQ(features.bmi2, __builtin_cpu_supports("bmi2") != 0);
}
#endif

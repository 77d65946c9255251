#include "codec/utf8.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// What a lead byte starts: the group's length and the range its second byte must lie in.
// Unicode's table of well-formed sequences narrows the second byte after E0, ED, F0 and F4; that
// is what rules out overlong forms, encoded surrogates and values above U+10FFFF.
struct Lead {
    std::uint8_t length = 0;  // 0: not a lead byte (continuation, C0, C1, F5 to FF)
    std::uint8_t secondLow = 0;
    std::uint8_t secondHigh = 0;
};

constexpr std::array<Lead, 256> kLeads = [] {
    std::array<Lead, 256> leads{};
    for (std::size_t b = 0xC2; b <= 0xDF; ++b)
        leads[b] = {2, 0x80, 0xBF};
    for (std::size_t b = 0xE0; b <= 0xEF; ++b)
        leads[b] = {3, 0x80, 0xBF};
    leads[0xE0].secondLow = 0xA0;
    leads[0xED].secondHigh = 0x9F;
    for (std::size_t b = 0xF0; b <= 0xF4; ++b)
        leads[b] = {4, 0x80, 0xBF};
    leads[0xF0].secondLow = 0x90;
    leads[0xF4].secondHigh = 0x8F;
    return leads;
}();

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool SecondByteFits(const Lead& lead, unsigned char b) {
    return b >= lead.secondLow && b <= lead.secondHigh;
}

// The SIMD paths take 16 units at a time: they store the whole block converted as if it were
// ASCII and return a mask of the units that are not. Callers keep room for a block more than
// they have consumed, and take only the ASCII prefix.
constexpr int kBlock = 16;

// Returns a mask with a bit set for each byte of 0x80 or more.
unsigned WidenAsciiBlock(const unsigned char* in, char16_t* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
    unsigned nonAscii = 0;
    for (int i = 0; i < kBlock; ++i) {
        out[i] = in[i];
        if (in[i] >= 0x80) nonAscii |= 1u << i;
    }
    return nonAscii;
#endif
}

// Returns a mask with a bit set for each unit of 0x80 or more.
unsigned NarrowAsciiBlock(const char16_t* in, char* out) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    // Unsigned saturation turns units from 0x80 to 0x7FFF into 0xFF; signed saturation turns
    // units from 0x8000 up into 0x80. Between them the sign bits mark every unit above ASCII.
    const __m128i bytes = _mm_packus_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return static_cast<unsigned>(_mm_movemask_epi8(bytes) |
                                 _mm_movemask_epi8(_mm_packs_epi16(low, high)));
#else
    unsigned nonAscii = 0;
    for (int i = 0; i < kBlock; ++i) {
        out[i] = static_cast<char>(in[i]);
        if (in[i] >= 0x80) nonAscii |= 1u << i;
    }
    return nonAscii;
#endif
}

int LastBit(unsigned mask) {
    return 31 - std::countl_zero(mask);
}

// Copies the ASCII at in, which starts with at least one ASCII unit, and moves in and out past
// it: whole blocks while they are all ASCII, then the ASCII prefix of the block that stopped
// them. A block is tried again only past the last wider unit of the block that stopped the last
// try (nextBlock); mixed text would otherwise try one at every short ASCII run.
template <typename In, typename Out, typename Block>
void CopyAscii(const In*& in, const In* end, Out*& out, const In*& nextBlock, Block block) {
    if (in < nextBlock || end - in < kBlock) {
        *out++ = static_cast<Out>(*in++);
        return;
    }
    // One block first, as mixed text mostly ends its ASCII within it; a long run goes on two
    // blocks a step, and its last blocks one at a time.
    bool longRun = false;
    while (end - in >= kBlock) {
        if (const unsigned nonAscii = block(in, out)) {
            nextBlock = in + LastBit(nonAscii) + 1;
            in += std::countr_zero(nonAscii);
            out += std::countr_zero(nonAscii);
            return;
        }
        in += kBlock;
        out += kBlock;
        if (longRun) continue;
        longRun = true;
        while (end - in >= 2 * kBlock && (block(in, out) | block(in + kBlock, out + kBlock)) == 0) {
            in += 2 * kBlock;
            out += 2 * kBlock;
        }
    }
}

void AppendCodePoint(char32_t cp, char16_t*& out) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// Past an ill-formed group: only the bytes up to the first that cannot belong to it.
const unsigned char* SkipIllFormedGroup(const unsigned char* in, const unsigned char* end) {
    const Lead& lead = kLeads[*in];
    if (lead.length == 0 || end - in < 2 || !SecondByteFits(lead, in[1])) return in + 1;
    in += 2;
    while (in < end && IsContinuation(*in))
        ++in;
    return in;
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char ContinuationByte(char32_t bits) {
    return static_cast<char>(0x80 | (bits & 0x3F));
}

// Encodes the unit at in, which is 0x80 or more, together with its low surrogate if it opens a
// valid pair.
void EncodeUnit(const char16_t*& in, const char16_t* end, char*& out) {
    char32_t cp = *in++;
    if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = ContinuationByte(cp);
        return;
    }
    if (IsHighSurrogate(static_cast<char16_t>(cp)) && in < end && IsLowSurrogate(*in)) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*in++ - 0xDC00u);
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = ContinuationByte(cp >> 12);
        *out++ = ContinuationByte(cp >> 6);
        *out++ = ContinuationByte(cp);
        return;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = ContinuationByte(cp >> 6);
    *out++ = ContinuationByte(cp);
}

}  // namespace

std::string UTF8_Encode(std::u16string_view sStr) {
    // Sized for ASCII first; the first wider unit grows the buffer to the worst case of three
    // bytes a unit for what is left, so ASCII text never pays for the larger buffer.
    std::string bytes(sStr.size(), '\0');
    bool sizedForWorstCase = false;
    char* out = bytes.data();
    const char16_t* in = sStr.data();
    const char16_t* const end = in + sStr.size();
    const char16_t* nextBlock = in;
    while (in < end) {
        if (*in < 0x80) {
            CopyAscii(in, end, out, nextBlock, NarrowAsciiBlock);
            continue;
        }
        if (!sizedForWorstCase) {
            const auto written = out - bytes.data();
            bytes.resize(static_cast<std::size_t>(written + 3 * (end - in)));
            out = bytes.data() + written;
            sizedForWorstCase = true;
        }
        EncodeUnit(in, end, out);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

namespace {

// Decodes one well-formed group of two to four bytes at in, or returns nullptr if the group there
// is ill-formed or cut off.
const unsigned char* DecodeGroup(const unsigned char* in, const unsigned char* end,
                                 char16_t*& out) {
    const unsigned b = *in;
    const auto available = end - in;
    if (b >= 0xC2 && b <= 0xDF) {
        if (available < 2 || !IsContinuation(in[1])) return nullptr;
        *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (in[1] & 0x3F));
        return in + 2;
    }
    const Lead& lead = kLeads[b];
    if (lead.length < 3 || available < lead.length || !SecondByteFits(lead, in[1]) ||
        !IsContinuation(in[2])) {
        return nullptr;
    }
    if (lead.length == 3) {
        *out++ =
            static_cast<char16_t>(((b & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu));
        return in + 3;
    }
    if (!IsContinuation(in[3])) return nullptr;
    AppendCodePoint(
        ((b & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu),
        out);
    return in + 4;
}

}  // namespace

std::u16string UTF8_Decode(std::string_view sStr) {
    // Every byte yields at most one code unit (a four-byte group yields two), so this is enough.
    std::u16string text(sStr.size(), u'\0');
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(sStr.data());
    const auto* const end = in + sStr.size();
    const unsigned char* nextBlock = in;
    while (in < end) {
        if (*in < 0x80) {
            CopyAscii(in, end, out, nextBlock, WidenAsciiBlock);
            continue;
        }
        if (const unsigned char* next = DecodeGroup(in, end, out)) {
            in = next;
        } else {
            in = SkipIllFormedGroup(in, end);
            *out++ = kReplacement;
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::size_t UTF8_IncompleteTailLength(std::string_view sStr) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sStr.data());
    const std::size_t size = sStr.size();
    for (std::size_t tail = 1; tail <= 3 && tail <= size; ++tail) {
        const unsigned char* start = bytes + size - tail;
        if (IsContinuation(*start)) continue;
        const Lead& lead = kLeads[*start];
        const bool fitsSoFar = tail < 2 || SecondByteFits(lead, start[1]);
        return lead.length > tail && fitsSoFar ? tail : 0;
    }
    return 0;
}

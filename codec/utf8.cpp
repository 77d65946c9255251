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
    for (int b = 0xC2; b <= 0xDF; ++b)
        leads[b] = {2, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b)
        leads[b] = {3, 0x80, 0xBF};
    leads[0xE0].secondLow = 0xA0;
    leads[0xED].secondHigh = 0x9F;
    for (int b = 0xF0; b <= 0xF4; ++b)
        leads[b] = {4, 0x80, 0xBF};
    leads[0xF0].secondLow = 0x90;
    leads[0xF4].secondHigh = 0x8F;
    return leads;
}();

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool secondByteFits(const Lead& lead, unsigned char b) {
    return b >= lead.secondLow && b <= lead.secondHigh;
}

// Copies the ASCII bytes at the front of [in, end) widened to code units. The caller guarantees
// room for as many units as there are bytes left, which lets the SIMD path store a whole block
// and keep only its ASCII prefix.
void widenAsciiRun(const unsigned char*& in, const unsigned char* end, char16_t*& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const int ascii = nonAscii == 0 ? 16 : std::countr_zero(nonAscii);
        in += ascii;
        out += ascii;
        if (ascii < 16) return;
    }
#endif
    while (in < end && *in < 0x80)
        *out++ = *in++;
}

// The byte counterpart: copies the code units below 0x80 at the front of [in, end) as bytes, with
// the same room guarantee.
void narrowAsciiRun(const char16_t*& in, const char16_t* end, char*& out) {
#if defined(__SSE2__)
    while (end - in >= 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
        // Saturation turns every unit above 0xFF into 0xFF, so the sign bits mark non-ASCII.
        const __m128i bytes = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const int ascii = nonAscii == 0 ? 16 : std::countr_zero(nonAscii);
        in += ascii;
        out += ascii;
        if (ascii < 16) return;
    }
#endif
    while (in < end && *in < 0x80)
        *out++ = static_cast<char>(*in++);
}

void appendCodePoint(char32_t cp, char16_t*& out) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// Decodes the group at in, which starts with a byte of 0x80 or more. Whatever is ill-formed
// becomes one U+FFFD and consumes only the bytes up to the first that cannot belong to it.
void decodeGroup(const unsigned char*& in, const unsigned char* end, char16_t*& out) {
    const Lead& lead = kLeads[*in];
    const auto available = end - in;
    if (lead.length == 0 || available < 2 || !secondByteFits(lead, in[1])) {
        *out++ = kReplacement;
        ++in;
        return;
    }
    char32_t cp = static_cast<char32_t>(in[0] & (0xFF >> (lead.length + 1)));
    cp = (cp << 6) | (in[1] & 0x3Fu);
    int taken = 2;
    while (taken < lead.length && taken < available && isContinuation(in[taken])) {
        cp = (cp << 6) | (in[taken] & 0x3Fu);
        ++taken;
    }
    in += taken;
    if (taken < lead.length) {
        *out++ = kReplacement;
        return;
    }
    appendCodePoint(cp, out);
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char continuationByte(char32_t bits) {
    return static_cast<char>(0x80 | (bits & 0x3F));
}

// Encodes the unit at in, which is 0x80 or more, together with its low surrogate if it opens a
// valid pair.
void encodeUnit(const char16_t*& in, const char16_t* end, char*& out) {
    char32_t cp = *in++;
    if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = continuationByte(cp);
        return;
    }
    if (isHighSurrogate(static_cast<char16_t>(cp)) && in < end && isLowSurrogate(*in)) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*in++ - 0xDC00u);
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = continuationByte(cp >> 12);
        *out++ = continuationByte(cp >> 6);
        *out++ = continuationByte(cp);
        return;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = continuationByte(cp >> 6);
    *out++ = continuationByte(cp);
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
    while (in < end) {
        if (*in < 0x80) {
            narrowAsciiRun(in, end, out);
            continue;
        }
        if (!sizedForWorstCase) {
            const auto written = out - bytes.data();
            bytes.resize(static_cast<std::size_t>(written + 3 * (end - in)));
            out = bytes.data() + written;
            sizedForWorstCase = true;
        }
        encodeUnit(in, end, out);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

std::u16string UTF8_Decode(std::string_view sStr) {
    // Every byte yields at most one code unit (a four-byte group yields two), so this is enough.
    std::u16string text(sStr.size(), u'\0');
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(sStr.data());
    const auto* const end = in + sStr.size();
    while (in < end) {
        if (*in < 0x80) {
            widenAsciiRun(in, end, out);
        } else {
            decodeGroup(in, end, out);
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
        if (isContinuation(*start)) continue;
        const Lead& lead = kLeads[*start];
        const bool fitsSoFar = tail < 2 || secondByteFits(lead, start[1]);
        return lead.length > tail && fitsSoFar ? tail : 0;
    }
    return 0;
}

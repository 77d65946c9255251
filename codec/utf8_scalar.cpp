// The scalar loops: whole 16-unit blocks while they are ASCII; otherwise one group at a time up
// to the last non-ASCII unit of the block that stopped them, so that mixed text does not test a
// block at every short run of ASCII.
#include <bit>

#include "codec/utf8_groups.h"
#include "codec/utf8_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace utf8_paths {
namespace {

using namespace utf8_groups;

constexpr char16_t kReplacement = 0xFFFD;
constexpr int kBlock = 16;

// Both store the whole block converted as if it were ASCII and return a bit for each unit that
// is not; the caller takes only what the mask says is right.
unsigned WidenBlock(const unsigned char* in, char16_t* out) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                     _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
    unsigned nonAscii = 0;
    for (int i = 0; i < kBlock; ++i) {
        out[i] = in[i];
        nonAscii |= unsigned{in[i] >= 0x80} << i;
    }
    return nonAscii;
#endif
}

unsigned NarrowBlock(const char16_t* in, char* out) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    // Unsigned saturation makes units from 0x80 to 0x7FFF bytes with the top bit set, signed
    // saturation those from 0x8000 up: between them the top bits mark every unit above ASCII.
    const __m128i bytes = _mm_packus_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return static_cast<unsigned>(_mm_movemask_epi8(bytes) |
                                 _mm_movemask_epi8(_mm_packs_epi16(low, high)));
#else
    unsigned nonAscii = 0;
    for (int i = 0; i < kBlock; ++i) {
        out[i] = static_cast<char>(in[i]);
        nonAscii |= unsigned{in[i] >= 0x80} << i;
    }
    return nonAscii;
#endif
}

int LastBit(unsigned mask) {
    return static_cast<int>(std::bit_width(mask)) - 1;
}

// Bytes of an ill-formed group that make one U+FFFD: the lead and whatever continuation bytes
// still fitted, so that the byte which showed the group was bad starts the next one.
int IllFormedLength(const unsigned char* in, const unsigned char* end) {
    const int length = GroupLength(in[0]);
    if (length == 0 || end - in < 2 || !SecondByteFits(in[0], in[1])) return 1;
    int taken = 2;
    while (taken < length && taken < end - in && IsContinuation(in[taken]))
        ++taken;
    return taken;
}

// One group by range checks, the commonest first; anything else takes the error path.
void DecodeGroup(const unsigned char*& in, const unsigned char* end, char16_t*& out) {
    const unsigned lead = in[0];
    const auto available = end - in;
    if (lead < 0x80) {
        *out++ = static_cast<char16_t>(lead);
        ++in;
        return;
    }
    if (lead < 0xE0) {
        if (lead >= 0xC2 && available >= 2 && IsContinuation(in[1])) {
            *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (in[1] & 0x3Fu));
            in += 2;
            return;
        }
    } else if (lead < 0xF0) {
        if (available >= 3 && SecondByteFits(lead, in[1]) && IsContinuation(in[2])) {
            *out++ =
                static_cast<char16_t>((lead & 0x0F) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu));
            in += 3;
            return;
        }
    } else if (lead <= 0xF4 && available >= 4 && SecondByteFits(lead, in[1]) &&
               IsContinuation(in[2]) && IsContinuation(in[3])) {
        const char32_t cp =
            (lead & 0x07) << 18 | (in[1] & 0x3Fu) << 12 | (in[2] & 0x3Fu) << 6 | (in[3] & 0x3Fu);
        *out++ = static_cast<char16_t>(0xD7C0 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        in += 4;
        return;
    }
    *out++ = kReplacement;
    in += IllFormedLength(in, end);
}

char Continuation(char32_t bits) {
    return static_cast<char>(0x80 | (bits & 0x3F));
}

// A surrogate pair becomes one four-byte group; an unpaired surrogate becomes U+FFFD.
void EncodeUnit(const char16_t*& in, const char16_t* end, char*& out) {
    char32_t cp = *in++;
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = Continuation(cp);
    } else if (cp >= 0xD800 && cp <= 0xDBFF && in < end && *in >= 0xDC00 && *in <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*in++ - 0xDC00u);
        *out++ = static_cast<char>(0xF0 | cp >> 18);
        *out++ = Continuation(cp >> 12);
        *out++ = Continuation(cp >> 6);
        *out++ = Continuation(cp);
    } else {
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = Continuation(cp >> 6);
        *out++ = Continuation(cp);
    }
}

// The loop both ways: block converts a block as if it were ASCII and returns its non-ASCII
// mask; group converts one group, or one unit or surrogate pair, and moves past it.
template <typename Step, typename In, typename Out, typename Block, typename Group>
Step Convert(const In* in, const In* until, const In* end, Out* out, Block block, Group group) {
    while (in < until) {
        const In* stop = end;
        if (end - in >= kBlock) {
            const unsigned nonAscii = block(in, out);
            if (nonAscii == 0) {
                in += kBlock;
                out += kBlock;
                continue;
            }
            stop = in + LastBit(nonAscii) + 1;
            // The block's ASCII prefix is already in place.
            const int prefix = std::countr_zero(nonAscii);
            in += prefix;
            out += prefix;
        }
        while (in < stop)
            group(in, end, out);
    }
    return {in, out};
}

}  // namespace

DecodeStep DecodeScalar(const unsigned char* in, const unsigned char* until,
                        const unsigned char* end, char16_t* out) {
    return Convert<DecodeStep>(in, until, end, out, WidenBlock, DecodeGroup);
}

EncodeStep EncodeScalar(const char16_t* in, const char16_t* until, const char16_t* end, char* out) {
    return Convert<EncodeStep>(in, until, end, out, NarrowBlock, EncodeUnit);
}

const char16_t* NarrowAsciiPrefix(const char16_t* in, const char16_t* end, char* out) {
    // Two blocks a step while the text is ASCII, which all of it may well be.
    for (; end - in >= 2 * kBlock; in += 2 * kBlock, out += 2 * kBlock) {
        const unsigned nonAscii = NarrowBlock(in, out) | NarrowBlock(in + kBlock, out + kBlock)
                                                             << kBlock;
        if (nonAscii != 0) return in + std::countr_zero(nonAscii);
    }
    for (; end - in >= kBlock; in += kBlock, out += kBlock) {
        if (const unsigned nonAscii = NarrowBlock(in, out)) return in + std::countr_zero(nonAscii);
    }
    while (in < end && *in < 0x80)
        *out++ = static_cast<char>(*in++);
    return in;
}

}  // namespace utf8_paths

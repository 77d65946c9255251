// The AVX-512 loops (BW, VL and VBMI2): 64 bytes or 16 to 32 units a step, the well-formedness of a
// block tested as bit masks, and one compress instruction to pack what the block makes. A
// block that is not well-formed goes to the scalar loop, which alone knows what ill-formed input
// becomes. Built for any x86-64 and run only where the processor has these instructions.
#include "codec/utf8_avx512_features.h"
#include "codec/utf8_paths.h"

#if defined(__x86_64__)

#include <bit>
#include <cstdint>

// GCC 12's own AVX-512 headers trip its -Wmaybe-uninitialized (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define AVX512 __attribute__((target(UTF8_AVX512_TARGET)))
// The helpers are folded into the loops: a call would spill the vectors they pass.
#define AVX512_HELPER AVX512 inline __attribute__((always_inline))

namespace utf8_paths {
namespace {

AVX512_HELPER __mmask64 InRange(__m512i bytes, int low, int high) {
    const __m512i shifted = _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(low)));
    return _mm512_cmple_epu8_mask(shifted, _mm512_set1_epi8(static_cast<char>(high - low)));
}

AVX512_HELPER __mmask32 InRange16(__m512i units, int low, int high) {
    const __m512i shifted = _mm512_sub_epi16(units, _mm512_set1_epi16(static_cast<short>(low)));
    return _mm512_cmple_epu16_mask(shifted, _mm512_set1_epi16(static_cast<short>(high - low)));
}

AVX512_HELPER __m512i Widen(const unsigned char* in) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
}

AVX512_HELPER __m512i Low6(__m512i units) {
    return _mm512_and_si512(units, _mm512_set1_epi16(0x3F));
}

// Where the groups that start in a half block of 32 bytes begin, by length; lowSurrogate marks
// the lane after each four-byte lead.
struct Leads {
    __mmask32 two, three, four, lowSurrogate;
};

// Two-byte groups from the lead and the byte after it.
AVX512_HELPER __m512i TwoByteUnits(__m512i b0, __m512i b1) {
    return _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
}

// The units of a half block that holds ASCII and two-byte groups only, as most Latin, Greek and
// Cyrillic text does: half the work of the general case. Reads 33 bytes.
AVX512_HELPER __m512i ShortUnitsOf(const unsigned char* in, __mmask32 two) {
    const __m512i b0 = Widen(in);
    return _mm512_mask_mov_epi16(b0, two, TwoByteUnits(b0, Low6(Widen(in + 1))));
}

// The units the groups starting in the 32 bytes at in make, lane by lane: in a lead's lane the
// lead's unit, from the lead and the two bytes after it; in the lane after a four-byte lead the
// low surrogate, from the two bytes after that. Sets bad for the lanes whose values show an
// overlong form, an encoded surrogate or a value above U+10FFFF. Reads 34 bytes.
AVX512_HELPER __m512i UnitsOf(const unsigned char* in, Leads leads, __mmask32& bad) {
    const __m512i b0 = Widen(in);
    const __m512i b1 = Low6(Widen(in + 1));
    const __m512i b2 = Low6(Widen(in + 2));
    const __m512i two = TwoByteUnits(b0, b1);
    const __m512i three =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
    const __m512i highSurrogate = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(7)), 8),
                         _mm512_slli_epi16(b1, 2)),
        _mm512_add_epi16(_mm512_srli_epi16(b2, 4), _mm512_set1_epi16(static_cast<short>(0xD7C0))));
    const __m512i lowSurrogate = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b1, _mm512_set1_epi16(0x0F)), 6), b2),
        _mm512_set1_epi16(static_cast<short>(0xDC00)));
    __m512i units = _mm512_mask_mov_epi16(b0, leads.two, two);
    units = _mm512_mask_mov_epi16(units, leads.three, three);
    units = _mm512_mask_mov_epi16(units, leads.four, highSurrogate);
    units = _mm512_mask_mov_epi16(units, leads.lowSurrogate, lowSurrogate);
    bad = 0;
    if ((leads.three | leads.four) != 0) {
        const __mmask32 badThree = _mm512_cmplt_epu16_mask(three, _mm512_set1_epi16(0x800)) |
                                   InRange16(three, 0xD800, 0xDFFF);
        bad = (badThree & leads.three) | (~InRange16(highSurrogate, 0xD800, 0xDBFF) & leads.four);
    }
    return units;
}

Leads HalfOf(std::uint64_t two, std::uint64_t three, std::uint64_t four, int half) {
    const auto take = [half](std::uint64_t mask) {
        return static_cast<__mmask32>(mask >> (32 * half));
    };
    return {take(two), take(three), take(four), take(four << 1)};
}

// The bytes of a well-formed block up to the group that runs past its end, if one does. Worked
// out from the last three bytes alone and without a branch, so that the next step's start waits
// neither for the block's masks nor for a mispredicted guess.
int BlockBytesTaken(const unsigned char* in) {
    return 64 - int{in[63] >= 0xC0} - 2 * int{in[62] >= 0xE0} - 3 * int{in[61] >= 0xF0};
}

AVX512_HELPER void StoreCompressed(char16_t*& out, __mmask32 keep, __m512i units) {
    const auto count = static_cast<unsigned>(_mm_popcnt_u32(keep));
    _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(_bzhi_u32(~0u, count)),
                             _mm512_maskz_compress_epi16(keep, units));
    out += count;
}

// Which of a block's 64 bytes are ASCII, continuation bytes and the leads of groups of two, three
// and four: worked out once for a block, which both decoders below may look at.
struct ByteKinds {
    std::uint64_t ascii, cont, two, three, four;
};

AVX512_HELPER ByteKinds KindsOf(__m512i bytes) {
    return {~std::uint64_t{_mm512_movepi8_mask(bytes)}, InRange(bytes, 0x80, 0xBF),
            InRange(bytes, 0xC2, 0xDF), InRange(bytes, 0xE0, 0xEF), InRange(bytes, 0xF0, 0xF4)};
}

// Decodes the well-formed groups that start in the 64 bytes at in, leaving a group that runs past
// them to the next step. False, with nothing done, if the block is not well-formed. Reads 66
// bytes.
AVX512_HELPER bool DecodeBlock(const ByteKinds& kinds, const unsigned char*& in, char16_t*& out) {
    const auto [ascii, cont, two, three, four] = kinds;
    const std::uint64_t leads = ascii | two | three | four;
    // Every byte a lead or a continuation (C0, C1 and F5 to FF are neither), and continuation
    // bytes exactly where the leads want them, a group cut off by the block's end included.
    const std::uint64_t expected =
        two << 1 | three << 1 | three << 2 | four << 1 | four << 2 | four << 3;
    if ((leads | cont) != ~std::uint64_t{0} || expected != cont) return false;

    const int taken = BlockBytesTaken(in);
    const std::uint64_t inBlock = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(taken));
    if ((three | four) == 0) {
        const std::uint64_t keep = leads & inBlock;
        StoreCompressed(out, static_cast<__mmask32>(keep),
                        ShortUnitsOf(in, static_cast<__mmask32>(two)));
        StoreCompressed(out, static_cast<__mmask32>(keep >> 32),
                        ShortUnitsOf(in + 32, static_cast<__mmask32>(two >> 32)));
        in += taken;
        return true;
    }
    __mmask32 badLow = 0;
    __mmask32 badHigh = 0;
    const __m512i low = UnitsOf(in, HalfOf(two, three, four, 0), badLow);
    const __m512i high = UnitsOf(in + 32, HalfOf(two, three, four, 1), badHigh);
    if (((std::uint64_t{badHigh} << 32 | badLow) & inBlock) != 0) return false;

    const std::uint64_t keep = (leads | four << 1) & inBlock;
    StoreCompressed(out, static_cast<__mmask32>(keep), low);
    StoreCompressed(out, static_cast<__mmask32>(keep >> 32), high);
    in += taken;
    return true;
}

// Decodes a block that is not well-formed as the scalar loop would, each ill-formed group one
// U+FFFD by maximal subpart, for the groups that start in its first 60 bytes, whose bytes all lie
// within it: a lead takes the continuation bytes that fit it, a group of them short of its length
// is one U+FFFD, and every byte no lead takes (a stray continuation, C0, C1, F5 to FF) is one.
// Which bytes a lead takes is known from the bytes up to them, so where the next step begins is
// found within the block too. Reads 66 bytes.
AVX512_HELPER void DecodeDamagedBlock(__m512i bytes, const ByteKinds& kinds,
                                      const unsigned char*& in, char16_t*& out) {
    const auto [ascii, cont, two, three, four] = kinds;
    const std::uint64_t e0 = InRange(bytes, 0xE0, 0xE0);
    const std::uint64_t ed = InRange(bytes, 0xED, 0xED);
    const std::uint64_t f0 = InRange(bytes, 0xF0, 0xF0);
    const std::uint64_t f4 = InRange(bytes, 0xF4, 0xF4);
    // The byte after each place, as the second byte of a group that starts there.
    const std::uint64_t next = cont >> 1;
    const std::uint64_t nextFrom90 = InRange(bytes, 0x90, 0xBF) >> 1;
    const std::uint64_t nextFromA0 = InRange(bytes, 0xA0, 0xBF) >> 1;
    const std::uint64_t nextTo8F = InRange(bytes, 0x80, 0x8F) >> 1;
    const std::uint64_t nextTo9F = InRange(bytes, 0x80, 0x9F) >> 1;
    const std::uint64_t plain = (two | three | four) & ~(e0 | ed | f0 | f4);
    const std::uint64_t second =
        (plain & next) | (e0 & nextFromA0) | (ed & nextTo9F) | (f0 & nextFrom90) | (f4 & nextTo8F);
    const std::uint64_t third = (three | four) & second & cont >> 2;
    const std::uint64_t fourth = four & third & cont >> 3;
    const std::uint64_t taken = second << 1 | third << 2 | fourth << 3;
    const std::uint64_t starts = ~taken;
    const std::uint64_t whole2 = two & second;
    const std::uint64_t whole3 = three & third;
    const std::uint64_t whole4 = fourth;
    const std::uint64_t replaced = starts & ~ascii & ~(whole2 | whole3 | whole4);

    // Up to the first group that starts in the last four bytes, which may run past them.
    const int stop = 60 + std::countr_zero(starts >> 60);
    const std::uint64_t inBlock = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(stop));
    const std::uint64_t keep = (starts | whole4 << 1) & inBlock;
    const __m512i replacement = _mm512_set1_epi16(static_cast<short>(0xFFFD));
    for (int half = 0; half < 2; ++half) {
        __mmask32 bad = 0;
        const __m512i units = UnitsOf(in + 32 * half, HalfOf(whole2, whole3, whole4, half), bad);
        StoreCompressed(out, static_cast<__mmask32>(keep >> (32 * half)),
                        _mm512_mask_mov_epi16(
                            units, static_cast<__mmask32>(replaced >> (32 * half)), replacement));
    }
    in += stop;
}

// Encodes 32 units that are all below 0x800, each as one or two bytes in a 16-bit lane packed by
// one compress.
AVX512_HELPER void EncodeShortBlock(__m512i units, const char16_t*& in, char*& out) {
    const __mmask32 ascii = _mm512_cmplt_epu16_mask(units, _mm512_set1_epi16(0x80));
    const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(units, 6), _mm512_set1_epi16(0xC0));
    const __m512i cont =
        _mm512_or_si512(_mm512_and_si512(units, _mm512_set1_epi16(0x3F)), _mm512_set1_epi16(0x80));
    const __m512i lanes =
        _mm512_mask_mov_epi16(_mm512_or_si512(lead, _mm512_slli_epi16(cont, 8)), ascii, units);
    const __m512i length =
        _mm512_mask_mov_epi16(_mm512_set1_epi16(-1), ascii, _mm512_set1_epi16(0xFF));
    const __mmask64 keep = _mm512_movepi8_mask(length);
    const auto count = static_cast<unsigned>(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count),
                            _mm512_maskz_compress_epi8(keep, lanes));
    in += 32;
    out += count;
}

AVX512_HELPER std::uint32_t InRange16(__m256i units, int low, int high) {
    const __m256i shifted = _mm256_sub_epi16(units, _mm256_set1_epi16(static_cast<short>(low)));
    return _mm256_cmple_epu16_mask(shifted, _mm256_set1_epi16(static_cast<short>(high - low)));
}

// Encodes the 16 units at in, leaving a high surrogate in the last place to the next step, as
// 32-bit lanes of one to four bytes packed by one compress. False, with nothing done, if a
// surrogate is unpaired. Reads 17 units.
AVX512_HELPER bool EncodeBlock(const char16_t*& in, char*& out) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const std::uint32_t high = InRange16(units, 0xD800, 0xDBFF);
    const std::uint32_t low = InRange16(units, 0xDC00, 0xDFFF);
    if (low != ((high << 1) & 0xFFFF)) return false;
    // From the unit itself, not the masks, so that the next step's start does not wait for them.
    const int taken = 16 - int{(in[15] & 0xFC00) == 0xD800};

    const __m512i u = _mm512_cvtepu16_epi32(units);
    const __m512i next =
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 1)));
    const __m512i x3F = _mm512_set1_epi32(0x3F);
    const __m512i x80 = _mm512_set1_epi32(0x80);
    // Bytes in memory order: the first in the lowest byte of the lane.
    const __m512i cont0 = _mm512_or_si512(_mm512_and_si512(u, x3F), x80);
    const __m512i cont6 = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(u, 6), x3F), x80);
    const __m512i two =
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(u, 6), _mm512_set1_epi32(0xC0)),
                        _mm512_slli_epi32(cont0, 8));
    const __m512i three = _mm512_or_si512(
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(u, 12), _mm512_set1_epi32(0xE0)),
                        _mm512_slli_epi32(cont6, 8)),
        _mm512_slli_epi32(cont0, 16));
    const __m512i cp = _mm512_add_epi32(
        _mm512_slli_epi32(u, 10),
        _mm512_add_epi32(next, _mm512_set1_epi32(0x10000 - (0xD800 << 10) - 0xDC00)));
    const __m512i four = _mm512_or_si512(
        _mm512_or_si512(
            _mm512_or_si512(_mm512_srli_epi32(cp, 18), _mm512_set1_epi32(0xF0)),
            _mm512_slli_epi32(
                _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(cp, 12), x3F), x80), 8)),
        _mm512_or_si512(
            _mm512_slli_epi32(_mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(cp, 6), x3F), x80),
                              16),
            _mm512_slli_epi32(_mm512_or_si512(_mm512_and_si512(cp, x3F), x80), 24)));

    const __mmask16 isAscii = _mm512_cmplt_epu32_mask(u, x80);
    const __mmask16 isTwo = _mm512_cmplt_epu32_mask(u, _mm512_set1_epi32(0x800)) & ~isAscii;
    __m512i lanes = _mm512_mask_mov_epi32(three, isAscii, u);
    lanes = _mm512_mask_mov_epi32(lanes, isTwo, two);
    lanes = _mm512_mask_mov_epi32(lanes, static_cast<__mmask16>(high), four);
    // Which bytes of each lane go out: 1, 2, 3 or 4 of them, none for a low surrogate.
    __m512i length = _mm512_set1_epi32(0x00FFFFFF);
    length = _mm512_mask_mov_epi32(length, isAscii, _mm512_set1_epi32(0xFF));
    length = _mm512_mask_mov_epi32(length, isTwo, _mm512_set1_epi32(0xFFFF));
    length = _mm512_mask_mov_epi32(length, static_cast<__mmask16>(high), _mm512_set1_epi32(-1));
    const auto dropped = static_cast<__mmask16>(low | ~((1u << taken) - 1));
    length = _mm512_mask_mov_epi32(length, dropped, _mm512_setzero_si512());

    const __mmask64 keep = _mm512_movepi8_mask(length);
    const auto count = static_cast<unsigned>(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count),
                            _mm512_maskz_compress_epi8(keep, lanes));
    in += taken;
    out += count;
    return true;
}

}  // namespace

// A block of ASCII and bytes above it that each stand alone between ASCII bytes, as text in
// Latin-1 or another single-byte set has its accented letters: no such byte can begin or go on a
// group, so each makes one U+FFFD, as the scalar loop has it, and the block makes a unit a byte.
// Nothing is written unless the block is of that kind. Reads 65 bytes.
AVX512_HELPER bool DecodeLoneBytes(__m512i bytes, __mmask64 high, const unsigned char*& in,
                                   char16_t*& out) {
    const bool bLastAlone = (high >> 63) == 0 || in[64] < 0x80;
    if ((high & (high >> 1)) != 0 || !bLastAlone) return false;
    const __m512i replacement = _mm512_set1_epi16(static_cast<short>(0xFFFD));
    const __m512i low = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes));
    const __m512i upper = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1));
    _mm512_storeu_si512(out, _mm512_mask_mov_epi16(low, static_cast<__mmask32>(high), replacement));
    _mm512_storeu_si512(
        out + 32, _mm512_mask_mov_epi16(upper, static_cast<__mmask32>(high >> 32), replacement));
    in += 64;
    out += 64;
    return true;
}

AVX512 DecodeStep DecodeAvx512(const unsigned char* in, const unsigned char* end, char16_t* out) {
    while (end - in >= 66) {
        const __m512i bytes = _mm512_loadu_si512(in);
        const __mmask64 high = _mm512_movepi8_mask(bytes);
        if (high == 0) {
            _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
            _mm512_storeu_si512(out + 32,
                                _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
            in += 64;
            out += 64;
        } else if (DecodeLoneBytes(bytes, high, in, out)) {
            continue;
        } else if (const ByteKinds kinds = KindsOf(bytes); !DecodeBlock(kinds, in, out)) {
            DecodeDamagedBlock(bytes, kinds, in, out);
        }
    }
    return DecodeScalar(in, end, end, out);
}

// 64 units a step, packed to bytes two registers at a time: the whole of an ASCII text goes
// through here. The step is stored whole and the prefix ends at its first unit beyond ASCII,
// which the encoder then writes over.
AVX512 const char16_t* NarrowAsciiPrefixAvx512(const char16_t* in, const char16_t* end, char* out) {
    const __m512i beyondAscii = _mm512_set1_epi16(static_cast<short>(0xFF80));
    // packus interleaves the two registers eight units at a time; this puts them back in order.
    const __m512i inOrder = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    for (; end - in >= 64; in += 64, out += 64) {
        const __m512i first = _mm512_loadu_si512(in);
        const __m512i second = _mm512_loadu_si512(in + 32);
        _mm512_storeu_si512(out,
                            _mm512_permutexvar_epi64(inOrder, _mm512_packus_epi16(first, second)));
        const std::uint64_t stop = _mm512_test_epi16_mask(first, beyondAscii) |
                                   std::uint64_t{_mm512_test_epi16_mask(second, beyondAscii)} << 32;
        if (stop != 0) return in + std::countr_zero(stop);
    }
    return NarrowAsciiPrefix(in, end, out);
}

AVX512 EncodeStep EncodeAvx512(const char16_t* in, const char16_t* end, char* out) {
    while (end - in >= 32) {
        const __m512i units = _mm512_loadu_si512(in);
        if (_mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(0x80)) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(units));
            in += 32;
            out += 32;
        } else if (_mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(0x800)) == 0) {
            EncodeShortBlock(units, in, out);
        } else if (!EncodeBlock(in, out)) {
            const EncodeStep done = EncodeScalar(in, in + 16, end, out);
            in = done.in;
            out = done.out;
        }
    }
    return EncodeScalar(in, end, end, out);
}

}  // namespace utf8_paths

#else  // Other processors: never chosen, since Available says so.

namespace utf8_paths {

DecodeStep DecodeAvx512(const unsigned char* in, const unsigned char* end, char16_t* out) {
    return DecodeScalar(in, end, end, out);
}

EncodeStep EncodeAvx512(const char16_t* in, const char16_t* end, char* out) {
    return EncodeScalar(in, end, end, out);
}

const char16_t* NarrowAsciiPrefixAvx512(const char16_t* in, const char16_t* end, char* out) {
    return NarrowAsciiPrefix(in, end, out);
}

}  // namespace utf8_paths

#endif

// The AVX-512 loops (BW, VL and VBMI2): 32 bytes or 16 units a step, the well-formedness of a
// block tested as bit masks, and one compress instruction to pack what the block makes. A
// block that is not well-formed goes to the scalar loop, which alone knows what ill-formed input
// becomes. Built for any x86-64 and run only where the processor has these instructions.
#include "codec/utf8_paths.h"

#if defined(__x86_64__)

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

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,bmi2")))

namespace utf8_paths {
namespace {

AVX512 std::uint64_t InRange(__m256i bytes, int low, int high) {
    const __m256i shifted = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(low)));
    return _mm256_cmple_epu8_mask(shifted, _mm256_set1_epi8(static_cast<char>(high - low)));
}

AVX512 std::uint64_t Equal(__m256i bytes, int value) {
    return _mm256_cmpeq_epi8_mask(bytes, _mm256_set1_epi8(static_cast<char>(value)));
}

AVX512 __m512i Widen(const unsigned char* in) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
}

AVX512 __m512i Low6(__m512i units) {
    return _mm512_and_si512(units, _mm512_set1_epi16(0x3F));
}

// Decodes the well-formed groups that start in the 32 bytes at in, leaving a group that runs
// past them to the next step. False, with nothing done, if the block is not well-formed. Reads
// 34 bytes.
AVX512 bool DecodeBlock(const unsigned char*& in, char16_t*& out) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const std::uint64_t ascii = ~std::uint64_t{_mm256_movepi8_mask(bytes)} & 0xFFFFFFFF;
    const std::uint64_t cont = InRange(bytes, 0x80, 0xBF);
    const std::uint64_t lead2 = InRange(bytes, 0xC2, 0xDF);
    const std::uint64_t lead3 = InRange(bytes, 0xE0, 0xEF);
    const std::uint64_t lead4 = InRange(bytes, 0xF0, 0xF4);
    const std::uint64_t leads = ascii | lead2 | lead3 | lead4;
    if ((leads | cont) != 0xFFFFFFFF) return false;  // C0, C1 or F5 to FF

    // Continuation bytes exactly where the leads want them, and the second byte in range after
    // E0, ED, F0 and F4: checked over the whole block, since a group cut off by its end must be
    // well-formed as far as it goes. That group is left to the next step.
    const std::uint64_t expected =
        lead2 << 1 | lead3 << 1 | lead3 << 2 | lead4 << 1 | lead4 << 2 | lead4 << 3;
    const std::uint64_t badSecond = (Equal(bytes, 0xE0) << 1 & InRange(bytes, 0x80, 0x9F)) |
                                    (Equal(bytes, 0xED) << 1 & InRange(bytes, 0xA0, 0xBF)) |
                                    (Equal(bytes, 0xF0) << 1 & InRange(bytes, 0x80, 0x8F)) |
                                    (Equal(bytes, 0xF4) << 1 & InRange(bytes, 0x90, 0xBF));
    if (((expected ^ cont) | badSecond) & 0xFFFFFFFF) return false;
    const int taken = expected >> 32 != 0 ? 63 - __builtin_clzll(leads) : 32;
    const std::uint64_t inBlock = (std::uint64_t{1} << taken) - 1;

    // Each lead's unit, from the lead and the two bytes after it; the unit after a four-byte
    // lead takes the low surrogate, from the two bytes after that.
    const __m512i b0 = Widen(in);
    const __m512i b1 = Low6(Widen(in + 1));
    const __m512i b2 = Low6(Widen(in + 2));
    const __m512i two =
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
    const __m512i three =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
    const __m512i highSurrogate = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(7)), 8),
                         _mm512_slli_epi16(b1, 2)),
        _mm512_add_epi16(_mm512_srli_epi16(b2, 4), _mm512_set1_epi16(static_cast<short>(0xD7C0))));
    const __m512i lowSurrogate = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b1, _mm512_set1_epi16(0x0F)), 6), b2),
        _mm512_set1_epi16(static_cast<short>(0xDC00)));
    __m512i units = _mm512_mask_mov_epi16(b0, static_cast<__mmask32>(lead2), two);
    units = _mm512_mask_mov_epi16(units, static_cast<__mmask32>(lead3), three);
    units = _mm512_mask_mov_epi16(units, static_cast<__mmask32>(lead4), highSurrogate);
    units = _mm512_mask_mov_epi16(units, static_cast<__mmask32>(lead4 << 1), lowSurrogate);

    const auto keep = static_cast<__mmask32>((leads | lead4 << 1) & inBlock);
    const unsigned count = static_cast<unsigned>(_mm_popcnt_u32(keep));
    _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(_bzhi_u32(~0u, count)),
                             _mm512_maskz_compress_epi16(keep, units));
    in += taken;
    out += count;
    return true;
}

AVX512 std::uint32_t InRange16(__m256i units, int low, int high) {
    const __m256i shifted = _mm256_sub_epi16(units, _mm256_set1_epi16(static_cast<short>(low)));
    return _mm256_cmple_epu16_mask(shifted, _mm256_set1_epi16(static_cast<short>(high - low)));
}

// Encodes the 16 units at in, leaving a high surrogate in the last place to the next step, as
// 32-bit lanes of one to four bytes packed by one compress. False, with nothing done, if a
// surrogate is unpaired. Reads 17 units.
AVX512 bool EncodeBlock(const char16_t*& in, char*& out) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const std::uint32_t high = InRange16(units, 0xD800, 0xDBFF);
    const std::uint32_t low = InRange16(units, 0xDC00, 0xDFFF);
    if (low != ((high << 1) & 0xFFFF)) return false;
    const int taken = high & 0x8000 ? 15 : 16;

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

AVX512 DecodeStep DecodeAvx512(const unsigned char* in, const unsigned char* end, char16_t* out) {
    while (end - in >= 34) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        if (_mm256_movepi8_mask(bytes) == 0) {
            _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(bytes));
            in += 32;
            out += 32;
        } else if (!DecodeBlock(in, out)) {
            const DecodeStep done = DecodeScalar(in, in + 32, end, out);
            in = done.in;
            out = done.out;
        }
    }
    return DecodeScalar(in, end, end, out);
}

AVX512 EncodeStep EncodeAvx512(const char16_t* in, const char16_t* end, char* out) {
    while (end - in >= 32) {
        const __m512i units = _mm512_loadu_si512(in);
        if (_mm512_cmpge_epu16_mask(units, _mm512_set1_epi16(0x80)) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(units));
            in += 32;
            out += 32;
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

}  // namespace utf8_paths

#endif

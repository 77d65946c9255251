#pragma once

// What a UTF-8 lead byte allows, after Unicode's table of well-formed byte sequences.

namespace utf8_groups {

constexpr bool IsContinuation(unsigned b) {
    return (b & 0xC0) == 0x80;
}

// The length of the group a byte starts: 0 for a byte that starts none (a continuation byte,
// C0, C1, or F5 and above).
constexpr int GroupLength(unsigned lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte's range is narrower after E0, ED, F0 and F4: that rules out overlong forms,
// encoded surrogates and values above U+10FFFF.
constexpr bool SecondByteFits(unsigned lead, unsigned second) {
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}

}  // namespace utf8_groups

/*
 * Turns text with backslash escapes into bytes, and raw text back into escaped form. ReadEscapes
 * scans for backslashes, encodes the plain runs between them as UTF-8 and stops at the first
 * escape it cannot accept, dropping the bytes gathered so far. WriteEscapes goes the other way
 * through the same table of named escapes, so the two stay in step. WithUnprintableEscaped works
 * on UTF-8 instead, checking each sequence before it decides whether to copy or escape it. No
 * state is kept between calls.
 */
#include "codec/escapes.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "codec/utf8.h"

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The escapes that stand for one character each: the letter after the backslash, and the
// character.
constexpr std::pair<char16_t, char16_t> kNamedEscapes[] = {
    {u'\\', u'\\'}, {u'r', u'\r'}, {u'n', u'\n'}, {u't', u'\t'}};

bool IsOctalDigit(char16_t c) {
    return c >= u'0' && c <= u'7';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// How many characters come before iAt: a surrogate pair is one.
std::size_t CharactersBefore(std::u16string_view sText, std::size_t iAt) {
    std::size_t iCharacters = 0;
    for (std::size_t i = 0; i < iAt; ++i) {
        // An unpaired surrogate, high or low, still counts as one character.
        if (!(IsLowSurrogate(sText[i]) && i > 0 && IsHighSurrogate(sText[i - 1]))) ++iCharacters;
    }
    return iCharacters;
}

// The escape as written, iLength code units from iAt, never cutting a character in two.
EscapeRefused Refused(std::u16string_view sText, std::size_t iAt, std::size_t iLength,
                      const char* sRule) {
    const std::size_t iEnd = iAt + iLength;
    // A backslash before a surrogate pair arrives with length 2, which would end between the
    // halves; the length becomes 3.
    if (iEnd < sText.size() && IsHighSurrogate(sText[iEnd - 1]) && IsLowSurrogate(sText[iEnd])) {
        ++iLength;
    }
    // Position and offset part once a pair comes earlier: after two pairs, a refused backslash has
    // offset 4 but position 3.
    return {CharactersBefore(sText, iAt) + 1, iAt, std::u16string(sText.substr(iAt, iLength)),
            sRule};
}

}  // namespace

EscapedBytes ReadEscapes(std::u16string_view sText) {
    std::string bytes;
    bytes.reserve(sText.size());
    std::size_t iRun = 0;  // where the text since the last escape began
    for (std::size_t i = 0; i < sText.size(); ++i) {
        if (sText[i] != u'\\') continue;
        bytes += UTF8_Encode(sText.substr(iRun, i - iRun));
        if (i + 1 == sText.size()) {
            return Refused(sText, i, 1,
                           "a backslash at the end escapes nothing; write \\\\ for one");
        }
        const char16_t c = sText[i + 1];
        std::size_t iLength = 2;
        const auto* named =
            std::ranges::find(kNamedEscapes, c, &std::pair<char16_t, char16_t>::first);
        if (named != std::end(kNamedEscapes)) {
            bytes += static_cast<char>(named->second);
        } else if (c == u'0') {
            // The digits 8 and 9 pass, so \08 gives a NUL byte and then the character 8.
            if (i + 2 < sText.size() && IsOctalDigit(sText[i + 2])) {
                return Refused(sText, i, 3, "\\0 before a digit would be octal; write \\x00");
            }
            bytes += '\0';
        } else if (c == u'x') {
            // A digit missing at the end of the text counts as a bad one, so \x4 at the end is
            // refused without reading past it.
            const int high = i + 2 < sText.size() ? HexValue(sText[i + 2]) : -1;
            const int low = i + 3 < sText.size() ? HexValue(sText[i + 3]) : -1;
            if (high < 0 || low < 0)
                return Refused(sText, i, 2, "\\x takes two hex digits, 00 to FF");
            // The value goes out as one raw byte, not through UTF-8: \xFF adds the single byte
            // 255.
            bytes += static_cast<char>(high * 16 + low);
            iLength = 4;
        } else {
            return Refused(sText, i, 2,
                           "not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH");
        }
        // The loop's own increment adds the last step. For \x41 at 0, i becomes 3 and the next run
        // starts at 4. Skipping the whole escape also keeps the second backslash of a pair from
        // opening another.
        i += iLength - 1;
        iRun = i + 1;
    }
    bytes += UTF8_Encode(sText.substr(iRun));
    return bytes;
}

std::u16string WriteEscapes(std::u16string_view sText) {
    std::u16string written;
    written.reserve(sText.size());
    for (std::size_t i = 0; i < sText.size(); ++i) {
        const char16_t c = sText[i];
        // Looked up before the unprintable test, which CR, LF and tab would also meet and then
        // come out in hex.
        const auto* named =
            std::ranges::find(kNamedEscapes, c, &std::pair<char16_t, char16_t>::second);
        if (named != std::end(kNamedEscapes)) {
            written += u'\\';
            written += named->first;
        } else if (IsUnprintable(c)) {
            written += ControlCharacterEscape(c, i + 1 < sText.size() ? sText[i + 1] : u'\0');
        } else {
            written += c;
        }
    }
    return written;
}

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

void PutByteEscape(std::u16string& escaped, unsigned char byte) {
    escaped += u"\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of bytes, and its code point; 0 when
// it is none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short).
std::size_t WellFormed(std::string_view bytes, char32_t& c) {
    // Bytes must not be empty, since the lead is read before the size is checked.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    const std::size_t iLength = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (iLength == 0 || lead > 0xF4 || bytes.size() < iLength) return 0;
    // Keeps the lead's payload bits: for C3 A9, C3 & 1F is 3, and the next byte makes it E9.
    c = lead & (0x7F >> iLength);
    for (std::size_t i = 1; i < iLength; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at(i) & 0x3F);
    }
    // Two-byte overlong forms need no test here, as leads C0 and C1 were already turned away.
    const bool bOverlong = (iLength == 3 && c < 0x800) || (iLength == 4 && c < 0x10000);
    const bool bSurrogate = c >= 0xD800 && c <= 0xDFFF;
    return bOverlong || bSurrogate || c > 0x10FFFF ? 0 : iLength;
}

}  // namespace

std::u16string ControlCharacterEscape(char16_t c, char16_t next) {
    if (c == u'\0' && !IsOctalDigit(next)) return u"\\0";
    std::u16string escaped;
    for (const char byte : UTF8_Encode(std::u16string_view(&c, 1)))
        PutByteEscape(escaped, static_cast<unsigned char>(byte));
    return escaped;
}

std::string WithUnprintableEscaped(std::string_view sUtf8) {
    std::string escaped;
    escaped.reserve(sUtf8.size());
    for (std::size_t i = 0; i < sUtf8.size();) {
        char32_t c = 0;
        const std::size_t iLength = WellFormed(sUtf8.substr(i), c);
        // Without the range check the cast would cut U+1200E down to 200E, a direction mark, and
        // escape a printable character.
        if (iLength > 0 && !(c < 0x10000 && IsUnprintable(static_cast<char16_t>(c)))) {
            escaped.append(sUtf8.substr(i, iLength));
            i += iLength;
            continue;
        }
        std::u16string sEscape;
        // Moves on one byte only, so that a good sequence right after the bad byte is still
        // recognised.
        if (iLength == 0) {
            PutByteEscape(sEscape, static_cast<unsigned char>(sUtf8[i]));
            i += 1;
        } else {
            const char16_t next = i + iLength < sUtf8.size()
                                      ? static_cast<unsigned char>(sUtf8[i + iLength])
                                      : char16_t{0};
            sEscape = ControlCharacterEscape(static_cast<char16_t>(c), next);
            i += iLength;
        }
        escaped += UTF8_Encode(sEscape);
    }
    return escaped;
}

/*
 * Turns backslash notation into bytes and back. ReadEscapes passes the plain stretches between
 * backslashes through UTF8_Encode and appends each escape's byte itself, stopping at the first one
 * it refuses. WriteEscapes works on code units and shares the named table with it, so the two
 * directions agree. WithControlCharactersEscaped works on UTF-8 bytes without that table, so a
 * line feed comes out as \x0A and a backslash stays single.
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
        // An unpaired low surrogate still counts as a character of its own.
        if (!(IsLowSurrogate(sText[i]) && i > 0 && IsHighSurrogate(sText[i - 1]))) ++iCharacters;
    }
    return iCharacters;
}

// The escape as written, iLength code units from iAt, never cutting a character in two.
EscapeRefused Refused(std::u16string_view sText, std::size_t iAt, std::size_t iLength,
                      const char* sRule) {
    const std::size_t iEnd = iAt + iLength;
    // A backslash before a surrogate pair arrives with length 2, which ends between the halves; it
    // grows to 3.
    if (iEnd < sText.size() && IsHighSurrogate(sText[iEnd - 1]) && IsLowSurrogate(sText[iEnd])) {
        ++iLength;
    }
    // After two surrogate pairs, a bad escape has offset 4 but position 3.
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
        // Must come before the read of sText[i + 1] below.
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
            // Only 0 to 7 are refused: \08 is NUL and then the character 8.
            if (i + 2 < sText.size() && IsOctalDigit(sText[i + 2])) {
                return Refused(sText, i, 3, "\\0 before a digit would be octal; write \\x00");
            }
            bytes += '\0';
        } else if (c == u'x') {
            // A digit missing at the end of the text gives -1, so it is refused just like a wrong
            // one.
            const int high = i + 2 < sText.size() ? HexValue(sText[i + 2]) : -1;
            const int low = i + 3 < sText.size() ? HexValue(sText[i + 3]) : -1;
            if (high < 0 || low < 0)
                return Refused(sText, i, 2, "\\x takes two hex digits, 00 to FF");
            // Appended raw, not encoded: \xE9 is the single byte E9, where a typed é becomes C3
            // A9.
            bytes += static_cast<char>(high * 16 + low);
            iLength = 4;
        } else {
            return Refused(sText, i, 2,
                           "not an escape; the escapes are \\\\ \\r \\n \\t \\0 \\xHH");
        }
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
        const auto* named =
            std::ranges::find(kNamedEscapes, c, &std::pair<char16_t, char16_t>::second);
        // Tested before IsControlCharacter, which also holds for CR, LF and tab and would give
        // them the \x form.
        if (named != std::end(kNamedEscapes)) {
            written += u'\\';
            written += named->first;
        } else if (IsControlCharacter(c)) {
            written += ControlCharacterEscape(c, i + 1 < sText.size() ? sText[i + 1] : u'\0');
        } else {
            written += c;
        }
    }
    return written;
}

std::u16string ControlCharacterEscape(char16_t c, char16_t next) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    if (c == u'\0' && !IsOctalDigit(next)) return u"\\0";
    return {u'\\', u'x', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
}

std::string WithControlCharactersEscaped(std::string_view sUtf8) {
    std::string escaped;
    escaped.reserve(sUtf8.size());
    for (std::size_t i = 0; i < sUtf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(sUtf8[i]);
        // Bytes of multi-byte characters are 80 or above, so they pass through unchanged.
        if (!IsControlCharacter(c)) {
            escaped += static_cast<char>(c);
            continue;
        }
        const char16_t next =
            i + 1 < sUtf8.size() ? static_cast<unsigned char>(sUtf8[i + 1]) : char16_t{0};
        escaped += UTF8_Encode(ControlCharacterEscape(c, next));
    }
    return escaped;
}

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

// Escapes in a text to send, so that any byte can be written: \\ \r \n \t \0 and \xHH (exactly
// two hex digits, any byte from 00 to FF, so bytes that are not UTF-8 can go out too). The text
// between escapes goes out as UTF-8.

struct EscapeRefused {
    std::size_t iPosition = 0;  // of the backslash, counting the text's characters from 1
    std::size_t iOffset = 0;    // of the backslash, in code units from 0, for a text box's cursor
    std::u16string sEscape;     // as written: the backslash and the character after it, if any
    std::string sRule;          // what the reader takes instead
};

using EscapedBytes = std::variant<std::string, EscapeRefused>;

// The bytes the text stands for, or the first escape that is refused: an unknown one (\q), \x
// without two hex digits, a backslash at the very end, and \0 followed by a digit 0 to 7 (which
// printf would read as octal).
EscapedBytes ReadEscapes(std::u16string_view sText);

// The text written so that ReadEscapes gives back exactly its UTF-8 form: CR, LF and tab as \r,
// \n and \t, every other unprintable character as ControlCharacterEscape writes it, and a
// backslash as \\. What a paste puts into a box that reads escapes.
std::u16string WriteEscapes(std::u16string_view sText);

// U+0000 to U+001F and U+007F, which no font draws. Inline: the result box tests millions of
// characters with it.
inline bool IsControlCharacter(char16_t c) {
    return (c < 0x20) | (c == 0x7F);
}

// What is never handed as it is to a terminal, a notice or a screen reader: the C0 and C1
// controls and DEL (0x9B is CSI to many terminals), and the characters that reorder or hide the
// text around them (bidirectional marks, embeddings, overrides and isolates, the Arabic letter
// mark, the line and paragraph separators), with which a name can read as another. Branch-free,
// as IsControlCharacter.
inline bool IsUnprintable(char16_t c) {
    return IsControlCharacter(c) | ((c >= 0x80) & (c <= 0x9F)) | (c == 0x061C) | (c == 0x200E) |
           (c == 0x200F) | ((c >= 0x2028) & (c <= 0x202E)) | ((c >= 0x2066) & (c <= 0x2069));
}

// The escape that ReadEscapes reads as the unprintable character c when next follows it (0 at
// the end): \0 for NUL unless a digit 0 to 7 follows, otherwise each byte of its UTF-8 form as
// \xHH (capitals).
std::u16string ControlCharacterEscape(char16_t c, char16_t next);

// A text from outside (a service's words, a certificate's names, OpenSSL's, a host text) made
// safe for a line of a terminal, a notice or a screen reader, in UTF-8: every unprintable
// character, and every byte that is not part of well-formed UTF-8, written as ReadEscapes reads
// it back. Applied to a text whole, before it is split into lines or joined with others, so that
// a line feed inside it can never start a line of its own.
std::string WithUnprintableEscaped(std::string_view sUtf8);

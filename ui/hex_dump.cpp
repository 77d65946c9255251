#include "ui/hex_dump.h"
#include "ui/window_words.h"

#include <cstddef>

namespace {

constexpr std::size_t kPerLine = 16;
// "00000000  " + 16 bytes of "xx " + a space between the groups and one before the bar + "|" +
// 16 + "|\n".
constexpr std::size_t kLineLength = 10 + 3 * kPerLine + 2 + 1 + kPerLine + 2;
constexpr char kDigits[] = "0123456789abcdef";

char16_t* PutOffset(char16_t* out, std::size_t offset) {
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = static_cast<char16_t>(kDigits[(offset >> shift) & 0xF]);
    return out;
}

char16_t Printable(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F ? static_cast<char16_t>(byte) : u'.';
}

// Written straight into the result, which is sized first: a 64 KiB block makes 4,097 lines, and
// the view must keep up with a service that floods.
char16_t* PutLine(char16_t* out, std::size_t offset, std::string_view line) {
    out = PutOffset(out, offset);
    *out++ = u' ';
    *out++ = u' ';
    // A short last line is not padded out to the text column: on a braille display the blanks
    // would be a run of empty cells to pan past between the bytes and their text.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        *out++ = static_cast<char16_t>(kDigits[byte >> 4]);
        *out++ = static_cast<char16_t>(kDigits[byte & 0xF]);
        *out++ = u' ';
        if (i == kPerLine / 2 - 1) *out++ = u' ';
    }
    *out++ = u' ';
    *out++ = u'|';
    for (const char byte : line)
        *out++ = Printable(static_cast<unsigned char>(byte));
    *out++ = u'|';
    *out++ = u'\n';
    return out;
}

}  // namespace

QString HexDump(std::string_view bytes) {
    if (bytes.empty()) return {};
    const std::size_t lines = (bytes.size() + kPerLine - 1) / kPerLine;
    QString dump(static_cast<qsizetype>(lines * kLineLength + 8), Qt::Uninitialized);
    auto* const start = reinterpret_cast<char16_t*>(dump.data());
    char16_t* out = start;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kPerLine)
        out = PutLine(out, offset, bytes.substr(offset, kPerLine));
    out = PutOffset(out, bytes.size());
    dump.truncate(out - start);
    // The end offset alone is hex, which a screen reader says as a decimal number: "00000019"
    // would be heard as nineteen for 25 bytes.
    return dump + (bytes.size() == 1 ? WindowWords::tr(" (1 byte)")
                                     : WindowWords::tr(" (%1 bytes)").arg(bytes.size()));
}

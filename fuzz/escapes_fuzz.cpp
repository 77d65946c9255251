// The escape reader on arbitrary 16-bit units: it never reads past its input, a refusal points at
// a backslash of the text (by its offset in code units, and by its place among the characters, a
// surrogate pair being one), and whatever the writer makes of a text reads back as exactly that
// text's UTF-8 form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "codec/escapes.h"
#include "codec/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    const EscapedBytes read = ReadEscapes(text);
    if (const auto* refused = std::get_if<EscapeRefused>(&read)) {
        if (refused->iOffset >= text.size() || text[refused->iOffset] != u'\\') std::abort();
        std::size_t iCharacters = 0;
        for (std::size_t i = 0; i < refused->iOffset; ++i) {
            const bool bSecondOfPair =
                i > 0 && (text[i] & 0xFC00) == 0xDC00 && (text[i - 1] & 0xFC00) == 0xD800;
            if (!bSecondOfPair) ++iCharacters;
        }
        if (refused->iPosition != iCharacters + 1) std::abort();
    }
    const EscapedBytes written = ReadEscapes(WriteEscapes(text));
    const auto* bytes = std::get_if<std::string>(&written);
    if (bytes == nullptr || *bytes != UTF8_Encode(text)) std::abort();
    return 0;
}

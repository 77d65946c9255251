// The escape reader on arbitrary 16-bit units: it never reads past its input, a refusal points at
// a backslash of the text, and whatever the writer makes of a text reads back as exactly that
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
        if (refused->iPosition < 1 || refused->iPosition > text.size() ||
            text[refused->iPosition - 1] != u'\\') {
            std::abort();
        }
    }
    const EscapedBytes written = ReadEscapes(WriteEscapes(text));
    const auto* bytes = std::get_if<std::string>(&written);
    if (bytes == nullptr || *bytes != UTF8_Encode(text)) std::abort();
    return 0;
}

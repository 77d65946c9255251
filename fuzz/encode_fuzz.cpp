// UTF8_Encode on arbitrary 16-bit units: the output is valid UTF-8 and decodes back to the input
// with its unpaired surrogates as U+FFFD.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/utf8.h"
#include "fuzz/utf8_validity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    const std::string bytes = UTF8_Encode(text);
    if (!IsValidUtf8(bytes)) std::abort();
    if (UTF8_Decode(bytes) != WithUnpairedSurrogatesReplaced(text)) std::abort();
    return 0;
}

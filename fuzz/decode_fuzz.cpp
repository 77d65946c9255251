// UTF8_Decode on arbitrary bytes: it never reads past its input (ASan watches that), its output
// encodes to valid UTF-8, and valid UTF-8 comes back unchanged through decode and encode.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codec/utf8.h"
#include "fuzz/utf8_validity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy in a buffer of its own size, so that any read past it is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = UTF8_Decode(bytes);
    const std::string encoded = UTF8_Encode(text);
    if (!IsValidUtf8(encoded)) std::abort();
    if (IsValidUtf8(bytes) && encoded != bytes) std::abort();
    if (UTF8_IncompleteTailLength(bytes) > 3) std::abort();
    return 0;
}

// The receive handler's decoding fed one byte stream in arbitrary blocks: the texts of the blocks
// join up to exactly what decoding the whole stream gives, but for an unfinished character at its
// very end, which is still held back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "net/reply_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes give the block sizes, one byte each, until a zero; the rest is the stream.
    std::size_t at = 0;
    std::vector<std::size_t> sizes;
    while (at < size && data[at] != 0)
        sizes.push_back(data[at++] % 16 + 1u);
    if (at < size) ++at;
    const std::string stream(reinterpret_cast<const char*>(data + at), size - at);

    ReplyDecoder decoder;
    std::u16string shown;
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < stream.size(); ++i) {
        const std::size_t length = i < sizes.size() ? sizes[i] : stream.size() - offset;
        shown += decoder.Decode(std::string_view(stream).substr(offset, length));
        offset += std::min(length, stream.size() - offset);
    }
    const std::size_t held = UTF8_IncompleteTailLength(stream);
    const std::u16string expected = UTF8_Decode(stream.substr(0, stream.size() - held));
    if (shown != expected) std::abort();
    return 0;
}

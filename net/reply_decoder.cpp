/*
 * Decodes held bytes and block together, less an incomplete tail.
 */
#include "net/reply_decoder.h"

#include <utility>

#include "codec/utf8.h"

std::u16string ReplyDecoder::Decode(std::string_view block) {
    std::string bytes = std::move(heldBytes_);
    bytes.append(block);
    heldBytes_.assign(bytes, bytes.size() - UTF8_IncompleteTailLength(bytes));
    // The tail is copied out first, as this cut drops it.
    bytes.resize(bytes.size() - heldBytes_.size());
    return UTF8_Decode(bytes);
}

std::u16string ReplyDecoder::Finish() {
    return UTF8_Decode(std::exchange(heldBytes_, {}));
}

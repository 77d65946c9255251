#include "net/reply_decoder.h"

#include <algorithm>

#include "codec/utf8.h"

std::u16string ReplyDecoder::Decode(std::string_view block) {
    std::string bytes = std::move(heldBytes_);
    bytes.append(block);
    heldBytes_.assign(bytes, bytes.size() - UTF8_IncompleteTailLength(bytes));
    bytes.resize(bytes.size() - heldBytes_.size());

    const std::u16string decoded = UTF8_Decode(bytes);
    std::u16string text;
    text.reserve(decoded.size() + static_cast<std::size_t>(std::ranges::count(decoded, u'\r')) + 2);
    for (const char16_t c : decoded) {
        text += c;
        if (c == u'\r') text += u'\n';
    }
    text += u"\r\n";
    return text;
}

#include "app/session_lines.h"

#include <utility>
#include <variant>

#include "codec/escapes.h"
#include "codec/utf8.h"

SessionLines::SessionLines(bool bAppendCrLf, bool bEscapes,
                           std::function<void(const std::string&)> refused)
    : bAppendCrLf_(bAppendCrLf), bEscapes_(bEscapes), refused_(std::move(refused)) {}

std::string SessionLines::Shape(std::string chunk, bool bLast) {
    held_ += chunk;
    std::string bytes;
    std::size_t iStart = 0;
    for (std::size_t iEnd; (iEnd = held_.find('\n', iStart)) != std::string::npos;
         iStart = iEnd + 1) {
        std::string_view sTyped(held_.data() + iStart, iEnd - iStart);
        if (bAppendCrLf_ && sTyped.ends_with('\r')) sTyped.remove_suffix(1);
        bytes += Line(sTyped, bAppendCrLf_ ? "\r\n" : "\n");
    }
    held_.erase(0, iStart);
    if (bLast && !held_.empty())
        bytes += Line(std::exchange(held_, {}), bAppendCrLf_ ? "\r\n" : "");
    return bytes;
}

std::string SessionLines::Line(std::string_view sTyped, std::string_view sEnd) {
    if (!bEscapes_) return std::string(sTyped) += sEnd;
    EscapedBytes read = ReadEscapes(UTF8_Decode(sTyped));
    if (const auto* refused = std::get_if<EscapeRefused>(&read)) {
        refused_("-e: " + UTF8_Encode(refused->sEscape) + " at " +
                 std::to_string(refused->iPosition) + ": " + refused->sRule +
                 "; the line was not sent");
        return {};
    }
    return std::get<std::string>(read) += sEnd;
}

#include "app/session_lines.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "codec/escapes.h"
#include "codec/utf8.h"
#include "words/say.h"

namespace {

// The longest an escape reads, with the character after it that decides it (\0 before a digit).
constexpr std::size_t kLongestEscape = 4;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t CharactersIn(std::string_view sUtf8) {
    return static_cast<std::size_t>(
        std::ranges::count_if(sUtf8, [](char c) { return !IsContinuationByte(c); }));
}

}  // namespace

SessionLines::SessionLines(bool bAppendCrLf, bool bEscapes,
                           std::function<void(const std::string&)> refused)
    : bAppendCrLf_(bAppendCrLf), bEscapes_(bEscapes), refused_(std::move(refused)) {}

std::string SessionLines::Shape(std::string chunk, bool bLast) {
    held_ += chunk;
    std::string bytes;
    std::size_t iStart = 0;
    for (std::size_t iEnd;
         (iEnd = held_.find('\n', std::max(iStart, iScanned_))) != std::string::npos;
         iStart = iEnd + 1) {
        std::string_view sTyped(held_.data() + iStart, iEnd - iStart);
        if (bAppendCrLf_ && sTyped.ends_with('\r')) sTyped.remove_suffix(1);
        bytes += Line(sTyped, bAppendCrLf_ ? "\r\n" : "\n");
    }
    held_.erase(0, iStart);
    iScanned_ = held_.size();
    if (bLast) {
        if (!held_.empty() || iLineGone_ > 0 || bLineRefused_)
            bytes += Line(std::exchange(held_, {}), bAppendCrLf_ ? "\r\n" : "");
        iScanned_ = 0;
    } else if (held_.size() > kLongestLine) {
        bytes += Piece();
    }
    return bytes;
}

std::string SessionLines::Line(std::string_view sTyped, std::string_view sEnd) {
    const bool bRefused = std::exchange(bLineRefused_, false);
    std::optional<std::string> bytes;
    if (!bRefused) bytes = Read(sTyped);
    iLineGone_ = 0;
    return bytes ? *bytes += sEnd : std::string();
}

std::string SessionLines::Piece() {
    const std::size_t iEnd = PieceEnd();
    std::optional<std::string> bytes;
    if (!bLineRefused_) bytes = Read(std::string_view(held_).substr(0, iEnd));
    bLineRefused_ = !bytes;
    iLineGone_ += CharactersIn(std::string_view(held_).substr(0, iEnd));
    held_.erase(0, iEnd);
    iScanned_ = held_.size();
    return bytes.value_or(std::string());
}

// A CR at the end may begin the line's CR LF; with -e, the piece is read as text, so it ends
// before a character's continuation bytes and before an escape that does not end within it.
std::size_t SessionLines::PieceEnd() const {
    std::size_t iEnd = held_.size();
    if (bAppendCrLf_ && held_.back() == '\r') --iEnd;
    if (!bEscapes_) return iEnd;
    while (iEnd > 0 && IsContinuationByte(held_[iEnd]))
        --iEnd;
    for (std::size_t i = 0; i < iEnd;) {
        if (held_[i] != '\\') {
            ++i;
        } else if (i + kLongestEscape > iEnd) {
            return i;
        } else {
            i += held_[i + 1] == 'x' ? kLongestEscape : 2;
        }
    }
    return iEnd;
}

std::optional<std::string> SessionLines::Read(std::string_view sTyped) {
    if (!bEscapes_) return std::string(sTyped);
    EscapedBytes read = ReadEscapes(UTF8_Decode(sTyped));
    if (const auto* refused = std::get_if<EscapeRefused>(&read)) {
        const std::string sEscape = UTF8_Encode(refused->sEscape);
        const std::string sAt = std::to_string(iLineGone_ + refused->iPosition);
        const std::string sRule = words::Say(refused->sRule);
        refused_(iLineGone_ > 0 ? words::Say("-e: %1 at %2: %3; the rest of the line was not sent",
                                             {sEscape, sAt, sRule})
                                : words::Say("-e: %1 at %2: %3; the line was not sent",
                                             {sEscape, sAt, sRule}));
        return std::nullopt;
    }
    return std::move(std::get<std::string>(read));
}

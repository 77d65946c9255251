#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The regex library copies what a repetition repeats, and a repetition of a repetition copies
// the copies: "a++++…" or "((a{1,255}){1,255}){1,255}" would take it gigabytes and minutes to
// compile. Before a pattern is compiled, its size once every repetition is spelled out is
// estimated from its text; a pattern beyond kMostPieces, a repetition right after another (which
// POSIX leaves undefined), a bound over 255 (RE_DUP_MAX, as far as POSIX promises) or a
// back-reference (the library's own, whose matching can take time without bound) is refused with
// why. Patterns people write for a reply's last line are far below it.
inline constexpr std::size_t kMostPieces = 20'000;

std::optional<std::string> WhyPatternIsTooLarge(std::string_view sPattern);

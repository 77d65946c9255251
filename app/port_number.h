#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A TCP port written as one to five decimal digits with a value of at most 65535. Signs,
// spaces and anything else are refused rather than guessed at.
std::optional<std::uint16_t> ParsePortNumber(std::u16string_view sText);

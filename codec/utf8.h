#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is a sequence of 16-bit code units, as the window's text boxes hold it; a byte string is
// what travels on the connection. Both routines are stateless and never read past their input.

// Surrogate pairs become one four-byte group; an unpaired surrogate becomes EF BF BD (U+FFFD).
std::string UTF8_Encode(std::u16string_view sStr);

// Ill-formed input becomes U+FFFD per maximal subpart, so a bad group never swallows the byte
// that showed it was bad; a group cut off by the end of the input becomes one U+FFFD.
std::u16string UTF8_Decode(std::string_view sStr);

// How many bytes at the end of sStr (0 to 3) begin a group that further bytes could still
// complete. A receiver holds them back so that a character split across two reads shows whole.
std::size_t UTF8_IncompleteTailLength(std::string_view sStr);

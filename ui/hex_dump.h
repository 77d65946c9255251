#pragma once

#include <QString>
#include <string_view>

// Bytes as `hexdump -C` lays them out, one line for each 16: the offset, the bytes in hex in two
// groups of 8, and those that are printable ASCII between bars with a dot for each other; then a
// line with the offset past the last byte, and the count of bytes in decimal beside it
// ("00000019 (25 bytes)"). Nothing for no bytes. Lines that repeat are shown
// each, not folded into a star.
QString HexDump(std::string_view bytes);

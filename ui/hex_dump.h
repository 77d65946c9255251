#pragma once

#include <QString>
#include <string_view>

// Bytes as `hexdump -C` lays them out, one line for each 16: the offset, the bytes in hex in two
// groups of 8, and those that are printable ASCII between bars with a dot for each other; then a
// line with the offset past the last byte. Nothing for no bytes. Lines that repeat are shown
// each, not folded into a star.
QString HexDump(std::string_view bytes);

// The same for the result box, in paragraphs of 16 lines (ui/paragraphs.h), so that a 64 KiB
// block makes 257 paragraphs rather than 4,097 and shows as fast as its text.
QString HexDumpForTheBox(std::string_view bytes);

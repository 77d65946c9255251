#pragma once

#include <QString>
#include <string_view>

// Bytes as `hexdump -C` lays them out, one line for each 16: the offset, the bytes in hex in two
// groups of 8, and those that are printable ASCII between bars with a dot for each other; then a
// line with the offset past the last byte. Nothing for no bytes. Lines that repeat are shown
// each, not folded into a star.
QString HexDump(std::string_view bytes);

// The same for the result box, which lays out a paragraph whole but has to create every one: the
// lines are joined into paragraphs of 16 by line separators (U+2028), which the box shows and
// copies as line breaks, so that a 64 KiB block makes 257 paragraphs rather than 4,097 and shows
// as fast as its text.
QString HexDumpForTheBox(std::string_view bytes);

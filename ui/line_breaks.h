#pragma once

#include <QString>
#include <string_view>

// A received block's decoded text as the result box shows it: each line end that came over the
// wire (CR LF, a lone CR or a lone LF) is one break, and the text ends with one more, so that the
// program's own notice under it starts on a line of its own.
QString LineBreaksForTheBox(std::u16string_view sBlockText);

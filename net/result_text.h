#pragma once

#include <string>
#include <string_view>

// The text the result box shows for one received block: every CR becomes CR LF, scanning from
// the start and never rescanning what was inserted (so CR LF becomes CR LF LF, and a lone LF stays
// as it is), followed by a closing CR LF.
std::u16string ResultText(std::u16string_view sBlock);

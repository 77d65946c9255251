#pragma once

#include <QString>
#include <string_view>

// A received block's text, which the connection gives with every CR made CR LF and a closing
// CR LF, as the result box is to show it. The box breaks lines at CR, at LF and at CR LF alike,
// so that form would show a CR LF of the reply as two breaks: here each line end that came over
// the wire (CR LF, a lone CR or a lone LF) is one break, and the text still ends with one.
QString LineBreaksForTheBox(std::u16string_view sBlockText);

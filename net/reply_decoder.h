#pragma once

#include <string>
#include <string_view>

// Turns each received block into the text the result box shows for it: decoded from UTF-8, every
// CR made CR LF (scanning from the start and never rescanning what was inserted, so CR LF becomes
// CR LF LF and a lone LF stays), and a closing CR LF.
//
// The first bytes of a character that the network split between two reads are held back and put
// in front of the next block, so that the character shows whole.
class ReplyDecoder {
  public:
    std::u16string Decode(std::string_view block);
    // Forgets held bytes: the next connection starts afresh.
    void Reset() { heldBytes_.clear(); }

  private:
    std::string heldBytes_;
};

#pragma once

#include <string>
#include <string_view>

// Turns each received block into its text, decoded from UTF-8.
//
// The first bytes of a character that the network split between two reads are held back and put
// in front of the next block, so that the character shows whole.
class ReplyDecoder {
  public:
    std::u16string Decode(std::string_view block);
    // The connection has ended: bytes held for a character that never came whole are the end of
    // the text, as U+FFFD (nothing when none are held). The next connection starts afresh.
    std::u16string Finish();

  private:
    std::string heldBytes_;
};

#pragma once

#include <QString>
#include <string_view>

#include "ui/notices.h"

// What a conversation puts in the result box, for whoever shows it (the result pane, or a test).
class ResultView {
  public:
    virtual ~ResultView() = default;
    // A click: everything shown goes, and the next block shows at once.
    virtual void Clear() = 0;
    virtual void ShowNotice(const QString& sWords, Showing showing) = 0;
    // A block received: its bytes as they came, and its text decoded.
    virtual void ShowBlock(std::string_view bytes, std::u16string_view sText) = 0;
    // The latest block's text ends with sText (the connection ended in the middle of a character).
    virtual void EndLatestText(std::u16string_view sText) = 0;
    // The connection has ended: a notice that went with it goes, a block still waiting shows.
    virtual void ConnectionEnded() = 0;
    // The transcript has new entries, or has lost old ones.
    virtual void TranscriptChanged() = 0;
};

#pragma once

#include <string_view>

// What the socket's handlers show: the window implements it; batch mode has none.
class ConnectionView {
  public:
    virtual ~ConnectionView() = default;
    // A received block, or the empty text that comes before it.
    virtual void SetResultText(std::u16string_view sText) = 0;
    // The program's own word on the connection (connecting, connected, failed, lost): replaces
    // whatever the result box shows.
    virtual void ShowNotice(std::u16string_view sNotice) = 0;
    // Replaces the program's own notice if the box still shows one, and leaves a received block
    // or anything else alone; an empty text clears the notice.
    virtual void UpdateNotice(std::u16string_view sNotice) = 0;
    virtual void SetConnectCaption(std::u16string_view sCaption) = 0;
};

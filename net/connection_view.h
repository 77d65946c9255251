#pragma once

#include <string_view>

// What the socket's handlers show: the window implements it; batch mode has none.
class ConnectionView {
  public:
    virtual ~ConnectionView() = default;
    virtual void SetResultText(std::u16string_view sText) = 0;
    virtual void SetConnectCaption(std::u16string_view sCaption) = 0;
};

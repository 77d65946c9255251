#pragma once

#include <QPaintDevice>
#include <cmath>

// Places and sizes are kept in twips (1440 to the inch) and mapped to device-independent pixels
// through the screen's logical DPI: 15 twips a pixel at 96 DPI.
class Twips {
  public:
    explicit Twips(const QPaintDevice& device)
        : dpiX_(device.logicalDpiX()), dpiY_(device.logicalDpiY()) {}

    int ToPixelsX(int twips) const { return static_cast<int>(std::lround(twips * dpiX_ / 1440.0)); }
    int ToPixelsY(int twips) const { return static_cast<int>(std::lround(twips * dpiY_ / 1440.0)); }
    int FromPixelsX(int pixels) const {
        return static_cast<int>(std::lround(pixels * 1440.0 / dpiX_));
    }
    int FromPixelsY(int pixels) const {
        return static_cast<int>(std::lround(pixels * 1440.0 / dpiY_));
    }

  private:
    int dpiX_;
    int dpiY_;
};

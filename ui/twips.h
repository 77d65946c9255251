#pragma once

#include <QPaintDevice>
#include <cmath>

// Places and sizes are kept in twips (1440 to the inch) and mapped to device-independent pixels
// through the screen's logical DPI: 15 twips a pixel at 96 DPI. They are enlarged by TextScale()
// too, so that a desktop set for larger text enlarges every control, gap and caption alike.
class Twips {
  public:
    explicit Twips(const QPaintDevice& device)
        : dpiX_(device.logicalDpiX() * TextScale()), dpiY_(device.logicalDpiY() * TextScale()) {}

    // As many times as the font the desktop gives applications is larger than Qt's own default
    // (9 pt on Linux); 1 when it is not larger, so that the window is exactly as laid out for a
    // person who changed nothing.
    static double TextScale();

    int ToPixelsX(int twips) const { return static_cast<int>(std::lround(twips * dpiX_ / 1440.0)); }
    int ToPixelsY(int twips) const { return static_cast<int>(std::lround(twips * dpiY_ / 1440.0)); }
    int FromPixelsX(int pixels) const {
        return static_cast<int>(std::lround(pixels * 1440.0 / dpiX_));
    }
    int FromPixelsY(int pixels) const {
        return static_cast<int>(std::lround(pixels * 1440.0 / dpiY_));
    }

  private:
    double dpiX_;
    double dpiY_;
};

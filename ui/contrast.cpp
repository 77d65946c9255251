/*
 * Measures contrast from relative luminance and shifts a colour in small steps until it stands out
 * enough from its backgrounds.
 */
#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor& colour) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white 1, and their contrast is 1.05 / 0.05 =
    // 21.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

bool StandsOut(const QColor& colour, std::initializer_list<QColor> backgrounds, double dRatio) {
    return std::ranges::all_of(backgrounds, [&](const QColor& background) {
        return Contrast(colour, background) >= dRatio;
    });
}

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QColor& background) {
    return Luminance(background) < 0.2;
}

QColor StandingOut(QColor start, std::initializer_list<QColor> backgrounds, double dRatio,
                   const QColor& fallback) {
    // The first background alone sets the direction, so the list must not be empty. Lightening
    // scales the colour's value by 1.15, which leaves pure black black: that ends in the fallback.
    const bool bDark = IsDark(*backgrounds.begin());
    for (int step = 0; step < 12 && !StandsOut(start, backgrounds, dRatio); ++step)
        start = bDark ? start.lighter(115) : start.darker(115);
    return StandsOut(start, backgrounds, dRatio) ? start : fallback;
}

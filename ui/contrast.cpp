/*
 * Measures contrast from the relative luminance of two colours and searches for a shade that
 * reaches a wanted ratio. Both StandingOut overloads let the first background choose the
 * direction, so the list must not be empty, then shift start by steps of 115 and test each shade
 * against the least favourable background. They differ in what they return when no shade does.
 */
#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor& colour) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

template <typename Colours>
double Least(const QColor& colour, const Colours& backgrounds) {
    // No pair of colours exceeds 21, (1 + 0.05) / (0 + 0.05), so the first background sets the
    // value; with no backgrounds 21 is returned.
    double dLeast = 21.0;
    for (const QColor& background : backgrounds)
        dLeast = std::min(dLeast, Contrast(colour, background));
    return dLeast;
}

template <typename Colours>
bool StandsOut(const QColor& colour, const Colours& backgrounds, double dRatio) {
    return Least(colour, backgrounds) >= dRatio;
}

}  // namespace

double LeastContrast(const QColor& colour, const std::vector<QColor>& backgrounds) {
    return Least(colour, backgrounds);
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(const QColor& background) {
    // A grey of 128 has a luminance of about 0.216 and counts as light, one of 119 about 0.184 and
    // counts as dark.
    return Luminance(background) < 0.2;
}

QColor StandingOut(QColor start, const std::vector<QColor>& backgrounds, double dRatio,
                   const QColor& fallback) {
    const bool bDark = IsDark(backgrounds.front());
    QColor best = fallback;
    for (const QColor& candidate : {QColor(Qt::black), QColor(Qt::white)}) {
        // Only a strictly better candidate wins, so a tie keeps fallback.
        if (LeastContrast(candidate, backgrounds) > LeastContrast(best, backgrounds))
            best = candidate;
    }
    for (int step = 0; step < 24; ++step, start = bDark ? start.lighter(115) : start.darker(115)) {
        if (StandsOut(start, backgrounds, dRatio)) return start;
        // Remembered because the result may fall short of dRatio. A black start stays black
        // however often it is lightened, and then white or fallback can win.
        if (LeastContrast(start, backgrounds) > LeastContrast(best, backgrounds)) best = start;
    }
    return best;
}

QColor StandingOut(QColor start, std::initializer_list<QColor> backgrounds, double dRatio,
                   const QColor& fallback) {
    const bool bDark = IsDark(*backgrounds.begin());
    for (int step = 0; step < 12 && !StandsOut(start, backgrounds, dRatio); ++step)
        start = bDark ? start.lighter(115) : start.darker(115);
    // The loop can end on a twelfth change it has not tested, so the last shade is tested here.
    return StandsOut(start, backgrounds, dRatio) ? start : fallback;
}

#pragma once

#include <QColor>
#include <initializer_list>
#include <vector>

// How far colours stand apart, as the web's accessibility guidelines measure it: from 1 (not at
// all) to 21 (black on white). 3 to 1 is the least for a mark such as a focus frame, 4.5 to 1 for
// text.
double Contrast(const QColor& a, const QColor& b);

// The least of colour's contrasts with the backgrounds.
double LeastContrast(const QColor& colour, const std::vector<QColor>& backgrounds);

// A background on which a mark is made lighter to stand out, rather than darker.
bool IsDark(const QColor& background);

// start, or a shade of it, that stands at least dRatio to 1 against each background: made darker
// step by step on light backgrounds and lighter on dark ones; fallback when no shade does.
QColor StandingOut(QColor start, std::initializer_list<QColor> backgrounds, double dRatio,
                   const QColor& fallback);

// The same against every colour a mark is drawn over; the first says which way the shades go.
// When no shade does, whichever of start's shades, black, white and fallback stands furthest from
// the nearest of them.
QColor StandingOut(QColor start, const std::vector<QColor>& backgrounds, double dRatio,
                   const QColor& fallback);

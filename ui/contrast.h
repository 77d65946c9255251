#pragma once

#include <QColor>
#include <initializer_list>

// How far colours stand apart, as the web's accessibility guidelines measure it: from 1 (not at
// all) to 21 (black on white). 3 to 1 is the least for a mark such as a focus frame, 4.5 to 1 for
// text.
double Contrast(const QColor& a, const QColor& b);

// A background on which a mark is made lighter to stand out, rather than darker.
bool IsDark(const QColor& background);

// start, or a shade of it, that stands at least dRatio to 1 against each background: made darker
// step by step on light backgrounds and lighter on dark ones; fallback when no shade does.
QColor StandingOut(QColor start, std::initializer_list<QColor> backgrounds, double dRatio,
                   const QColor& fallback);

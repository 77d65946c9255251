/*
 * Shows a line as a filled widget, keeping its ends in twips and working out the pixels afresh at
 * each placing.
 */
#include "ui/horizontal_line.h"

#include <QPainter>

#include "ui/twips.h"

HorizontalLine::HorizontalLine(QWidget* parent, int x1, int y1, int x2, int borderWidth)
    : QWidget(parent), x1_(x1), y1_(y1), x2_(x2), borderWidth_(borderWidth) {
    Place();
}

void HorizontalLine::SetX2(int x2) {
    x2_ = x2;
    Place();
}

// With Y1 at pixel 64 and a width of 4, rows 62 to 65 are covered; an X2 left of X1 gives width 0.
void HorizontalLine::Place() {
    const Twips twips(*this);
    const int left = twips.ToPixelsX(x1_);
    // Centred on Y1, as a thick pen would draw it.
    setGeometry(left, twips.ToPixelsY(y1_) - borderWidth_ / 2,
                std::max(0, twips.ToPixelsX(x2_) - left), borderWidth_);
}

void HorizontalLine::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), palette().color(QPalette::WindowText));
}

#include "ui/focus_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastContrast = 3.0;

double Luminance(const QColor& colour) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

bool StandsOut(const QColor& colour, const QPalette& palette) {
    return FocusStyle::Contrast(colour, palette.color(QPalette::Window)) >= kLeastContrast &&
           FocusStyle::Contrast(colour, palette.color(QPalette::Base)) >= kLeastContrast;
}

// Keyboard focus only: a click needs no mark of where it went.
bool HasKeyboardFocus(const QStyleOption* option) {
    return option->state.testFlag(QStyle::State_HasFocus) &&
           option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

}  // namespace

double FocusStyle::Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

FocusStyle::FocusStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QColor FocusStyle::FocusColour(const QPalette& palette) {
    const bool bDarkWindow = Luminance(palette.color(QPalette::Window)) < 0.2;
    // A quarter darker is the shade the other controls' focus marks take.
    QColor colour = bDarkWindow ? palette.color(QPalette::Highlight).lighter(125)
                                : palette.color(QPalette::Highlight).darker(125);
    for (int step = 0; step < 12 && !StandsOut(colour, palette); ++step) {
        colour = bDarkWindow ? colour.lighter(115) : colour.darker(115);
    }
    return StandsOut(colour, palette) ? colour : palette.color(QPalette::WindowText);
}

// The check box's rectangle in place of the style's faint one; the result box's frame as the style
// draws it, then marked over.
void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        if (option->state.testFlag(State_KeyboardFocusChange)) DrawFocusFrame(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_Frame && HasKeyboardFocus(option)) DrawFocusFrame(option, painter);
}

void FocusStyle::DrawFocusFrame(const QStyleOption* option, QPainter* painter) {
    painter->save();
    painter->setPen(QPen(FocusColour(option->palette), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

#include "ui/focus_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "ui/contrast.h"

namespace {

constexpr double kLeastContrast = 3.0;
// Wide enough to be seen at once, at any scale.
constexpr int kFrameWidth = 2;

// Keyboard focus only: a click needs no mark of where it went.
bool HasKeyboardFocus(const QStyleOption* option) {
    return option->state.testFlag(QStyle::State_HasFocus) &&
           option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

}  // namespace

FocusStyle::FocusStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

// A quarter darker (lighter, on a dark window) is the shade the other controls' focus marks take.
QColor FocusStyle::FocusColour(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor highlight = palette.color(QPalette::Highlight);
    return StandingOut(IsDark(window) ? highlight.lighter(125) : highlight.darker(125),
                       {window, palette.color(QPalette::Base), palette.color(QPalette::Button)},
                       kLeastContrast, palette.color(QPalette::WindowText));
}

// The style's focus rectangle, wherever it draws one, in place of its own; the result box's frame
// and a text box as the style draws them, then marked over: a style's own mark of a focused text
// box is a line a pixel wide, often in a shade close to the unfocused one.
void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        const bool bButton = qobject_cast<const QPushButton*>(widget) != nullptr;
        if (option->state.testFlag(State_KeyboardFocusChange) && !bButton)
            DrawFocusFrame(option->rect, option->palette, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool bFramed = element == PE_Frame || element == PE_PanelLineEdit;
    if (bFramed && HasKeyboardFocus(option)) DrawFocusFrame(option->rect, option->palette, painter);
}

// A button's mark at its edge, where it stands out against the window as well as the button,
// rather than round its caption, and whether or not the style marks a focused button at all.
void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && HasKeyboardFocus(option))
        DrawFocusFrame(option->rect, option->palette, painter);
}

// Room for the whole focus frame round the result box, which would draw its text over the inner
// half of a frame wider than the style's; and the icons a text box shows at its end (the escapes
// mark) as tall as a line of its text at least, however large the desktop's text.
int FocusStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    const int iPixels = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_DefaultFrameWidth) return std::max(iPixels, kFrameWidth);
    if (metric == PM_SmallIconSize && qobject_cast<const QLineEdit*>(widget) != nullptr) {
        return std::max(iPixels, widget->fontMetrics().height());
    }
    return iPixels;
}

void FocusStyle::DrawFocusFrame(const QRect& rect, const QPalette& palette, QPainter* painter) {
    painter->save();
    QPen pen(FocusColour(palette), kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edges: half its width in keeps it inside the control.
    const int iInset = kFrameWidth / 2;
    painter->drawRect(rect.adjusted(iInset, iInset, -iInset, -iInset));
    painter->restore();
}

#include "ui/focus_style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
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
// How far in from a control's edge the mark may go, to stand clear of a style's border.
constexpr int kMostInset = 2;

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
            DrawFocusFrame(option->rect, FocusColour(option->palette), painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool bFramed = element == PE_Frame || element == PE_PanelLineEdit;
    if (bFramed && HasKeyboardFocus(option)) {
        const Mark mark =
            MarkOver({static_cast<int>(element), false}, *option,
                     [&](const QStyleOption& unfocused, QPainter& into) {
                         QProxyStyle::drawPrimitive(element, &unfocused, &into, widget);
                     });
        DrawFocusFrame(option->rect.adjusted(mark.iInset, mark.iInset, -mark.iInset, -mark.iInset),
                       mark.colour, painter);
    }
}

// A button's mark at its edge, where it stands out against the window as well as the button,
// rather than round its caption, and whether or not the style marks a focused button at all.
void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && HasKeyboardFocus(option)) {
        const Mark mark = MarkOver({static_cast<int>(element), true}, *option,
                                   [&](const QStyleOption& unfocused, QPainter& into) {
                                       QProxyStyle::drawControl(element, &unfocused, &into, widget);
                                   });
        DrawFocusFrame(option->rect.adjusted(mark.iInset, mark.iInset, -mark.iInset, -mark.iInset),
                       mark.colour, painter);
    }
}

// The control as the style draws it without the focus, a slice of it as wide as a few marks (a
// side looks the same however long it is) and as tall as a button (whose face is shaded from top
// to bottom), over the window's colour. The mark goes where it can change both its pixels by 3 to
// 1 at least: on the control's edge, or a pixel or two in where the style's own border is a shade
// that no colour stands 3 to 1 from together with the window (a high-contrast style's grey line
// on a dark window). What is found is kept for the same control, look and palette: a focused
// result box is drawn anew for every block that comes.
FocusStyle::Mark FocusStyle::MarkOver(Marked marked, const QStyleOption& option,
                                      const Drawing& draw) const {
    constexpr int kSlice = 12 * kFrameWidth;
    const QSize size(
        std::min(option.rect.width(), kSlice),
        marked.bButton ? option.rect.height() : std::min(option.rect.height(), kSlice));
    const QStyle::State looks = option.state & ~(State_HasFocus | State_KeyboardFocusChange);
    const MarkKey key{marked.iElement, marked.bButton, option.palette.cacheKey(),
                      size.width(),    size.height(),  static_cast<unsigned>(looks)};
    if (const auto known = marks_.find(key); known != marks_.end()) return known->second;

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(option.palette.color(QPalette::Window));
    {
        QPainter into(&image);
        DrawUnfocused(option, looks, QRect(QPoint(0, 0), size), into, draw);
    }
    Mark best{.colour = option.palette.color(QPalette::WindowText), .iInset = 0};
    double dBest = 0;
    for (int iInset = 0; iInset <= kMostInset; ++iInset) {
        const std::vector<QColor> under = ColoursUnder(image, iInset, option.palette);
        const QColor colour = StandingOut(FocusColour(option.palette), under, kLeastContrast,
                                          option.palette.color(QPalette::WindowText));
        const double dLeast = LeastContrast(colour, under);
        if (dLeast > dBest) {
            best = {.colour = colour, .iInset = iInset};
            dBest = dLeast;
        }
        if (dLeast >= kLeastContrast) break;
    }
    if (marks_.size() > 64) marks_.clear();  // looks come and go with the desktop's settings
    marks_.emplace(key, best);
    return best;
}

// Every colour under the mark's two rings, iInset pixels in from the edge, and the window's and
// the boxes' and buttons' colours, which it stands beside.
std::vector<QColor> FocusStyle::ColoursUnder(const QImage& image, int iInset,
                                             const QPalette& palette) {
    std::vector<QColor> under = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                                 palette.color(QPalette::Button)};
    const auto note = [&](int x, int y) {
        const QColor colour = image.pixelColor(x, y);
        if (std::ranges::find(under, colour) == under.end()) under.push_back(colour);
    };
    const int iWidth = image.width();
    const int iHeight = image.height();
    for (int i = iInset; i < iInset + kFrameWidth && i < std::min(iWidth, iHeight) / 2; ++i) {
        for (int x = i; x < iWidth - i; ++x) {
            note(x, i);
            note(x, iHeight - 1 - i);
        }
        for (int y = i; y < iHeight - i; ++y) {
            note(i, y);
            note(iWidth - 1 - i, y);
        }
    }
    return under;
}

// The option as it is, of its own kind (a button's caption, a frame's width), but for the focus
// and the place it is drawn in.
void FocusStyle::DrawUnfocused(const QStyleOption& option, QStyle::State looks, const QRect& rect,
                               QPainter& into, const Drawing& draw) {
    const auto drawCopy = [&](auto copy) {
        copy.state = looks;
        copy.rect = rect;
        draw(copy, into);
    };
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option)) {
        drawCopy(*button);
    } else if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
        drawCopy(*frame);
    } else {
        drawCopy(option);
    }
}

// Room for the whole focus frame round the result box, which would draw its text over the inner
// half of a frame wider than the style's; and the icons a text box shows at its end (the escapes
// mark) as tall as a line of its text at least, however large the desktop's text.
int FocusStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    const int iPixels = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_DefaultFrameWidth) {
        // The result box's view is drawn over the inside of its frame: room for a mark set in.
        const bool bView = qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
        return std::max(iPixels, bView ? kFrameWidth + kMostInset : kFrameWidth);
    }
    if (metric == PM_SmallIconSize && qobject_cast<const QLineEdit*>(widget) != nullptr) {
        return std::max(iPixels, widget->fontMetrics().height());
    }
    return iPixels;
}

void FocusStyle::DrawFocusFrame(const QRect& rect, const QColor& colour, QPainter* painter) {
    painter->save();
    QPen pen(colour, kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edges: half its width in keeps it inside the control.
    const int iInset = kFrameWidth / 2;
    painter->drawRect(rect.adjusted(iInset, iInset, -iInset, -iInset));
    painter->restore();
}

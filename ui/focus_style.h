#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

// The window's own style with a focus mark that stands out in any palette: a solid frame around
// a focused text box and the result box, which otherwise show a faint line or only their caret,
// and a solid focus rectangle wherever the style draws one (the check box's faint one; the
// buttons' dotted one under some styles). All 2 pixels wide, in FocusColour. A text box given
// this style shows the icon at its end (the escapes mark) as tall as a line of its text. On a
// button and a text box, the mark's colour is made against what the style really draws under it.
class FocusStyle final : public QProxyStyle {
  public:
    // Draws as the application's style does, but for the focus.
    FocusStyle();

    // The palette's highlight, a quarter darker (lighter, on a dark window) and more until it
    // stands 3 to 1 against the window's colour, a text box's and a button's; the text colour
    // when no shade does.
    static QColor FocusColour(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;

  private:
    using Drawing = std::function<void(const QStyleOption&, QPainter&)>;
    // What is marked: a primitive (a frame, a text box's panel) or a control (a button).
    struct Marked {
        int iElement;
        bool bButton;
    };
    // A mark that stands 3 to 1 against every colour the style draws under it when the control
    // has no focus, as well as against the window; and how far in from the edge it goes.
    struct Mark {
        QColor colour;
        int iInset = 0;
    };
    Mark MarkOver(Marked marked, const QStyleOption& option, const Drawing& draw) const;
    static std::vector<QColor> ColoursUnder(const QImage& image, int iInset,
                                            const QPalette& palette);
    static void DrawUnfocused(const QStyleOption& option, QStyle::State looks, const QRect& rect,
                              QPainter& into, const Drawing& draw);
    static void DrawFocusFrame(const QRect& rect, const QColor& colour, QPainter* painter);

    using MarkKey = std::tuple<int, bool, qint64, int, int, unsigned>;
    mutable std::map<MarkKey, Mark> marks_;
};

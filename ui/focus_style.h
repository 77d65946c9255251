#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

// The window's own style with a focus mark that stands out in any palette: a solid frame around
// a focused text box and the result box, which otherwise show a faint line or only their caret,
// and a solid focus rectangle wherever the style draws one (the check box's faint one; the
// buttons' dotted one under some styles). All 2 pixels wide, in FocusColour. A text box given
// this style shows the icon at its end (the escapes mark) as tall as a line of its text.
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
    static void DrawFocusFrame(const QRect& rect, const QPalette& palette, QPainter* painter);
};

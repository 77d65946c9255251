#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

// The window's own style with a focus mark that stands out: a solid frame around the focused
// result box, which otherwise shows only its caret, and a solid focus rectangle wherever the
// style draws one (the check box's faint one; the buttons' dotted one under some styles). Both
// 2 pixels wide, in FocusColour. A text box given this style shows the icon at its end (the
// escapes mark) as tall as a line of its text.
class FocusStyle final : public QProxyStyle {
  public:
    // Draws as the application's style does, but for the focus.
    FocusStyle();

    // The palette's highlight, a quarter darker (lighter, on a dark window) and more until it
    // stands 3 to 1 against both the window's colour and a text box's; the text colour when no
    // shade does.
    static QColor FocusColour(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;

  private:
    static void DrawFocusFrame(const QStyleOption* option, QPainter* painter);
};

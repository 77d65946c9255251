#pragma once

#include <QWidget>

// A line control from (X1, Y1) to (X2, Y2) in twips, BorderWidth pixels thick. The window only
// draws horizontal lines, so Y2 is taken to equal Y1.
class HorizontalLine final : public QWidget {
  public:
    HorizontalLine(QWidget* parent, int x1, int y1, int x2, int borderWidth);

    int X1() const { return x1_; }
    int Y1() const { return y1_; }
    int X2() const { return x2_; }
    int Y2() const { return y1_; }
    int BorderWidth() const { return borderWidth_; }
    void SetX2(int x2);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Place();

    int x1_;
    int y1_;
    int x2_;
    int borderWidth_;
};

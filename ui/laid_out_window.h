#pragma once

#include <QWidget>

// A window whose places and sizes are drawn for text of a given size: that size, times the
// desktop's text scale, is its font before any of its controls is made, so that each control
// takes it as it is made rather than from a change that reaches every one of them afterwards.
class LaidOutWindow : public QWidget {
  protected:
    explicit LaidOutWindow(double dPointSize);
};

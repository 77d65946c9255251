#pragma once

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>

// Screen readers read a box's text again on each change Qt reports, and a braille display redraws
// its line each time: a box that a flood refreshes twenty times a second would keep its reader
// busy redrawing. The box's text changes (and the caret moves they bring) are reported at most
// once every period while they keep coming, and once more when they stop, with the latest text.
// Only accessibility events are held back: what the box shows is untouched.
class QuietTextChanges final : public QObject {
  public:
    QuietTextChanges(QPlainTextEdit* box, std::chrono::milliseconds period);
    ~QuietTextChanges() override;
    QuietTextChanges(const QuietTextChanges&) = delete;
    QuietTextChanges& operator=(const QuietTextChanges&) = delete;

    // What Qt calls with each event for screen readers while a box is held quiet.
    static void Handle(QAccessibleEvent* event);

  private:
    static void PassOn(QAccessibleEvent* event);
    bool HoldsBack(QAccessibleEvent* event);
    void PeriodOver();

    QPlainTextEdit* const box_;
    QTimer period_{this};
    bool bHeldBack_ = false;
};

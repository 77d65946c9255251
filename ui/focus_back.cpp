/*
 * Defers the refocusing to the event loop, so it runs after the caller has returned.
 */
#include "ui/focus_back.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

void GiveTheFocusBack(QWidget& window, QWidget& control) {
    // The control is the timer's context: if it is destroyed first, the lambda never runs.
    QTimer::singleShot(0, &control, [pWindow = QPointer<QWidget>(&window), &control] {
        if (pWindow == nullptr) return;
        pWindow->activateWindow();
        if (QApplication::activeWindow() == nullptr) QApplication::setActiveWindow(pWindow);
        control.setFocus(Qt::OtherFocusReason);
    });
}

#pragma once

#include <QAction>
#include <QKeySequence>
#include <QWidget>

// A checkable entry that also answers its keys wherever the focus is in the window: Ctrl+Shift
// keys that no text box takes.
inline QAction* WindowSwitch(QWidget& window, QAction* action, const QKeySequence& keys) {
    action->setCheckable(true);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

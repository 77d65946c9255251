#pragma once

#include <QWidget>

// The window and the control a dialog was opened from get the focus back whichever way the dialog
// ended, once it has gone. The window manager gives the window the keyboard back, but with a
// screen reader running Qt may never hear of it (the keys come late, through the screen reader):
// the window was left inactive, with no control focused, a screen reader with nowhere to be, and
// no key of the window's own working. Qt is told the window is active when it does not know.
void GiveTheFocusBack(QWidget& window, QWidget& control);

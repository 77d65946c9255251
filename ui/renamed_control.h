#pragma once

#include <QAccessible>
#include <QWidget>

// Tells screen readers the new name of a control that has the focus (the connect button, once its
// caption says Connect again). Qt 6.4 passes a name change on with the control itself where the
// new name belongs, which Orca cannot read, and Orca's braille display goes on showing the old
// name. Made anew, the control's interface is a new object to a screen reader, and focus told to
// be on it is presented as focus coming to a control: its new name is spoken and shown in
// braille. Nothing is told of a control without the focus, which is not what braille shows, nor
// when no screen reader listens: Qt 6.4 keeps a little of every interface made anew until the
// control goes, about 140 bytes (tests say one listens through bListening).
void TellScreenReadersOfTheNewName(QWidget* control, bool bListening = QAccessible::isActive());

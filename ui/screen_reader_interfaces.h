#pragma once

// From now on, the program's menu entries and every one-line text box are told to screen readers
// by interfaces of the program's own (ui/menu_entry.h, ui/text_box_interface.h), in place of those
// of Qt 6.4 that mislead them.
void UseOwnScreenReaderInterfaces();

// For a window to derive from before QWidget: its controls are told this way from the moment
// they are made, before a screen reader already listening would ask for Qt's interfaces.
struct OwnScreenReaderInterfaces {
    OwnScreenReaderInterfaces() { UseOwnScreenReaderInterfaces(); }
};

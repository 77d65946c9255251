#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "ui/transcript.h"

// Save Transcript…: the transcript as the view shows it (its times, and its escapes and hex as
// shown), written as UTF-8 text to a file chosen in Qt's own file dialog, the same on every
// desktop and driven the same way by the keys. The file is written whole or not at all: that it
// was is said, and why not in a message box, which every view and every screen reader shows.
// focusBack gets the focus back however the dialogs end.
struct TranscriptSaving {
    QWidget& window;
    QWidget& focusBack;
    std::function<void(const QString& sWords)> say;

    void Save(const Transcript& transcript, bool bHex) const;
    // What Save does once the dialog has given the path.
    void SaveTo(const QString& sPath, const Transcript& transcript, bool bHex) const;
};

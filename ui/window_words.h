#pragma once

#include <QCoreApplication>

// The window's own words, each written whole in English and put through Qt's translation in one
// context, so that a translator finds them in one table: WindowWords::tr("&Connect"). What the
// window shares with batch mode (words/) is translated by the program's catalogue instead.
struct WindowWords {
    Q_DECLARE_TR_FUNCTIONS(WindowWords)
};

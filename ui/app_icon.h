#pragma once

#include <QIcon>

// The program's own icon, for the window and the usage box alike.
inline QIcon AppIcon() {
    return QIcon(QStringLiteral(":/kelvaro/kelvaro.png"));
}

#pragma once

#include <QIcon>

// The program's own icon, for the window and the usage box alike, in every size it is drawn at.
inline QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/kelvaro/icons/%1/kelvaro.png").arg(size));
    return icon;
}

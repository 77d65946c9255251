#pragma once

#include <QDir>
#include <QIcon>

// The program's own icon, for the window and the usage box alike, in every size the build
// rendered (one folder a size under :/kelvaro/icons).
inline QIcon AppIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/kelvaro/icons"));
    for (const QString& size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + QStringLiteral("/kelvaro.png")));
    return icon;
}

#pragma once

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>

// The program's own icon, for the window and the usage box alike, in the sizes a window's icon is
// shown at (one folder a size under :/kelvaro/icons); launchers take the larger ones from the
// installed icon theme. Kept as the pixels themselves (ui/icon_pixels.cpp): read from PNG files,
// the icon took longer than the rest of the window's making, most of it in finding an image
// reader.
inline QIcon AppIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/kelvaro/icons"));
    for (const QString& sSize : sizes.entryList(QDir::Dirs)) {
        const QResource pixels(sizes.filePath(sSize + QStringLiteral("/kelvaro.argb")));
        const int iSide = sSize.toInt();
        if (pixels.size() != 4LL * iSide * iSide ||
            pixels.compressionAlgorithm() != QResource::NoCompression)
            continue;
        const QImage image(pixels.data(), iSide, iSide, 4 * iSide,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Run at build time: writes the pixels of a PNG file as the window reads its icon, so that the
// window decodes nothing and loads no image reader to show it. Premultiplied ARGB, 32 bits a
// pixel in this machine's order, row after row, and nothing else: the size is the folder's.
//   icon_pixels IN.png OUT
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels IN.png OUT\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (image.isNull() || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "icon_pixels: cannot turn %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int y = 0; y < image.height(); ++y) {
        const qint64 iRow = 4 * static_cast<qint64>(image.width());
        if (out.write(reinterpret_cast<const char*>(image.constScanLine(y)), iRow) != iRow)
            return 1;
    }
    return out.flush() ? 0 : 1;
}

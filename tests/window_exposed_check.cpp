// Opens the window on whatever platform Qt is given, waits until the window system has exposed
// it, then closes it as a user would and expects the program to end cleanly.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "ui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fprintf(stderr, "the window was not exposed on %s\n", platform.constData());
        return 1;
    }
    QTimer::singleShot(0, &window, &QWidget::close);
    const int status = QApplication::exec();  // closing the last window ends the loop
    std::printf("%s: the window was exposed and closed\n", platform.constData());
    return status;
}

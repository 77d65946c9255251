// The entry points the kelvaro executable looks up after it has opened this module.
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/exit_status.h"
#include "ui/main_window.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt aborts when it cannot reach the display or load a platform plugin; say so and exit instead.
void ExitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "kelvaro: cannot open the window: %s\n", qPrintable(message));
    _exit(kExitNoWindow);
}

// Qt reads options such as -reverse from its command line; the program's own words are not
// meant for it, so it only gets the program's name.
struct Application {
    int argc = 1;
    char* argv[2];
    QApplication app;

    explicit Application(char* name) : argv{name, nullptr}, app(argc, argv) {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int kelvaro_window_main(int, char** argv) {
    previousHandler = qInstallMessageHandler(ExitOnFatal);
    Application application(argv[0]);
    MainWindow window;
    window.show();
    return QApplication::exec();
}

extern "C" __attribute__((visibility("default"))) void kelvaro_usage_box(int, char** argv,
                                                                         const char* text) {
    previousHandler = qInstallMessageHandler(ExitOnFatal);
    Application application(argv[0]);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvaro"), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.exec();
}

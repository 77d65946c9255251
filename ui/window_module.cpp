// The entry points the kelvaro executable looks up after it has opened this module.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <cstdio>

#include "app/window_interface.h"
#include "net/module_stamp.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"
#include "ui/platform_start.h"
#include "ui/window_translation.h"
#include "words/translation.h"

namespace {

// The window follows the locale as QApplication has set it: the shared words from the program's
// catalogue, the window's own and Qt's from theirs.
QLocale Translated() {
    words::FollowTheLocale(words::Marks::Unicode);
    return QLocale::system();
}

// Qt reads options such as -reverse from its command line; the program's own words are not
// meant for it, so it only gets the program's name.
struct Application {
    int argc = 1;
    char* argv[2];
    PlatformStart start;
    QApplication app;
    WindowTranslation translation;

    Application(char* name, const char* sWhat, int iFailureStatus, bool bSayWhy)
        : argv{name, nullptr},
          start(sWhat, iFailureStatus, bSayWhy),
          app(argc, argv),
          translation(Translated()) {
        start.Done();
        // A desktop finds the window's launcher, and its icon, by this name (Wayland's app id).
        QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvaro.Kelvaro"));
    }
};

// Platforms that draw into memory only: a modal box there would wait for a click that no one
// can give.
bool NobodyCanSee() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A message box would wrap the usage text into two lines; this one keeps it on one.
void ShowUsage(const char* text) {
    QDialog box;
    box.setWindowTitle(QStringLiteral("Kelvaro"));
    box.setWindowIcon(AppIcon());
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(QString::fromUtf8(text), &box);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    box.exec();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const KelvaroModuleStamp kelvaro_module_stamp = {
    KELVARO_WINDOW_INTERFACE, sizeof(KelvaroWindowEntries)};

// iNoWindow and iUsage are the statuses a start that fails ends with: the program's, not the
// window's, to choose.
extern "C" __attribute__((visibility("default"))) int kelvaro_window_main(int, char** argv,
                                                                          int iNoWindow) {
    Application application(argv[0], words::ToTranslate("cannot open the window"), iNoWindow, true);
    MainWindow window;
    window.show();
    return QApplication::exec();
}

extern "C" __attribute__((visibility("default"))) void kelvaro_usage_box(int, char** argv,
                                                                         const char* text,
                                                                         int iUsage) {
    // The usage text is already on standard error; a box that cannot be shown adds nothing to it.
    Application application(argv[0], words::ToTranslate("cannot show the usage box"), iUsage,
                            false);
    if (NobodyCanSee()) return;
    ShowUsage(text);
}

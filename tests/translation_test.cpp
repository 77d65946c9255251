// The window in German, with Qt's own words, and in the C locale exactly as it has always read.
#include <gtest/gtest.h>

#include <netdb.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>

#include "ui/main_window.h"
#include "ui/window_translation.h"

namespace {

HostResolver::Result NoName(const std::string&, int) {
    return {{}, EAI_NONAME};
}

TEST(WindowTranslation, TheWindowSpeaksTheLocalesLanguage) {
    const struct {
        QLocale locale;
        QStringList captions;  // the Connect button's, the labels', the check box's, Send's
        QString sTitle;
        QString sResultDescription;  // what screen readers hear of the result box's view
    } cases[] = {
        {QLocale::c(),
         {"&Connect", "Remote Host-IP      Port", "Te&xt to send", "&Append CRLF", "&Send",
          "&Result"},
         "Kelvaro Interface",
         "The latest block received, as text"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         {"&Connect", "Remote Host-IP      Port", "Te&xt to send", "&Append CRLF", "&Send",
          "&Result"},
         "Kelvaro Interface",
         "The latest block received, as text"},
        {QLocale(QLocale::German, QLocale::Germany),
         {"&Verbinden", "Entfernter Host/IP      Port", "Te&xt senden", "CRLF &anh\u00e4ngen",
          "&Senden", "&Ergebnis"},
         "Kelvaro-Oberfl\u00e4che",
         "Der zuletzt empfangene Block, als Text"},
    };
    for (const auto& test : cases) {
        const WindowTranslation translation(test.locale);
        const MainWindow window(NoName);
        EXPECT_EQ(QStringList({window.ConnectButton->text(), window.RemoteHostIPLabel->text(),
                               window.TransmitTextLable->text(), window.SendCrLFCheckBox->text(),
                               window.SendToRemoteButton->text(), window.TextResultLabel->text()}),
                  test.captions)
            << test.locale.name().toStdString();
        EXPECT_EQ(window.windowTitle(), test.sTitle) << test.locale.name().toStdString();
        EXPECT_EQ(window.ResultTextBox->accessibleDescription(), test.sResultDescription)
            << test.locale.name().toStdString();
    }
}

// Qt's own menus and dialogs (a text box's Undo, a file dialog's buttons) come in the same
// language, from Qt's catalogue.
TEST(WindowTranslation, QtsOwnWordsComeInTheSameLanguage) {
    const QString sFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(sFolder + QStringLiteral("/qtbase_de.qm"))) {
        GTEST_SKIP() << "needs Qt's German catalogue (qt6-translations-l10n), not installed";
    }
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
    {
        const WindowTranslation translation{QLocale(QLocale::German)};
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"),
                  QStringLiteral("&R\u00fcckg\u00e4ngig"));
    }
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
}

}  // namespace

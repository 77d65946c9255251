#include "ui/tls_switches.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

#include "ui/focus_back.h"
#include "ui/notices.h"
#include "ui/window_switch.h"
#include "ui/window_words.h"

TlsSwitches::TlsSwitches(QWidget& window, QLineEdit& hostBox, QLabel& mark,
                         Conversation& conversation, std::function<void(const QString&)> say,
                         std::function<void()> changed)
    : QObject(&window),
      UseTlsAction(new QAction(WindowWords::tr("Use T&LS"), this)),
      SkipCertificateCheckAction(new QAction(WindowWords::tr("S&kip Certificate Check"), this)),
      WithoutStrictRulesAction(new QAction(WindowWords::tr("Check &Without Strict Rules"), this)),
      TrustCertificateFileAction(
          new QAction(WindowWords::tr("Trust Certificate &File\u2026"), this)),
      ClientCertificateAction(new QAction(WindowWords::tr("Cl&ient Certificate\u2026"), this)),
      StartTlsNowAction(new QAction(WindowWords::tr("Start TLS &Now"), this)),
      window_(window),
      hostBox_(hostBox),
      mark_(mark),
      conversation_(conversation),
      say_(std::move(say)),
      changed_(std::move(changed)) {
    WindowSwitch(window, UseTlsAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    SkipCertificateCheckAction->setCheckable(true);
    WithoutStrictRulesAction->setCheckable(true);
    connect(UseTlsAction, &QAction::toggled, this,
            [this](bool bOn) { SwitchChanged(bOn ? NoticeKind::kTlsOn : NoticeKind::kTlsOff); });
    connect(SkipCertificateCheckAction, &QAction::toggled, this, [this](bool bSkip) {
        SwitchChanged(bSkip ? NoticeKind::kCheckSkipped : NoticeKind::kCheckOn);
    });
    connect(WithoutStrictRulesAction, &QAction::toggled, this, [this](bool bWithout) {
        SwitchChanged(bWithout ? NoticeKind::kStrictRulesOff : NoticeKind::kStrictRulesOn);
    });
    connect(TrustCertificateFileAction, &QAction::triggered, this, [this] {
        const QString sChosen = ChooseFile(
            WindowWords::tr("Trust Certificate File"),
            WindowWords::tr("Certificates (*.pem *.crt *.cer);;All files (*)"), sTrustFile_);
        if (sChosen.isEmpty()) return;
        sTrustFile_ = sChosen;
        SwitchChanged(NoticeKind::kTrusting, QFileInfo(sChosen).fileName());
    });
    // A file with the certificate, its chain and its key, as curl's --cert takes one: PEM, DER
    // or PKCS#12, the passphrase asked for here when the key is locked.
    connect(ClientCertificateAction, &QAction::triggered, this, [this] {
        const QString sChosen = ChooseFile(
            WindowWords::tr("Client Certificate"),
            WindowWords::tr("Certificate and key (*.pem *.p12 *.pfx *.der *.crt);;All files (*)"),
            sCertificateFile_);
        if (sChosen.isEmpty()) return;
        std::optional<SecretText> passphrase = PassphraseFor(sChosen);
        if (!passphrase) return;
        sCertificateFile_ = sChosen;
        passphrase_ = *passphrase;
        SwitchChanged(NoticeKind::kClientCertificate, QFileInfo(sChosen).fileName());
    });
    connect(StartTlsNowAction, &QAction::triggered, this,
            [this] { conversation_.StartTls(Options()); });
    hostBox.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&hostBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowMenu(position); });
    mark.hide();
}

TlsOptions TlsSwitches::Options() const {
    return {.bUse = UseTlsAction->isChecked(),
            .sName = {},
            .bCheck = !SkipCertificateCheckAction->isChecked(),
            .sTrustFile = sTrustFile_.toStdString(),
            .sCertificateFile = sCertificateFile_.toStdString(),
            .sKeyFile = {},
            .sPassphrase = passphrase_,
            .bStrict = !WithoutStrictRulesAction->isChecked()};
}

// Nothing else in the window says where TLS is: the box's menu, which Shift+F10 opens.
QString TlsSwitches::Description() const {
    const QString sWhere = WindowWords::tr("TLS in this box's menu, Shift+F10");
    if (!UseTlsAction->isChecked()) return sWhere;
    QString sWords = SkipCertificateCheckAction->isChecked()
                         ? WindowWords::tr("TLS on, certificate not checked")
                         : WindowWords::tr("TLS on");
    if (WithoutStrictRulesAction->isChecked())
        sWords += WindowWords::tr(", without the strict rules");
    if (!sTrustFile_.isEmpty())
        sWords += WindowWords::tr(", trusting %1").arg(QFileInfo(sTrustFile_).fileName());
    if (!sCertificateFile_.isEmpty()) {
        sWords +=
            WindowWords::tr(", client certificate %1").arg(QFileInfo(sCertificateFile_).fileName());
    }
    return sWords + QStringLiteral(". ") + sWhere;
}

// The box's own entries (undo, cut, copy, paste, select all), then TLS's.
void TlsSwitches::ShowMenu(const QPoint& position) {
    StartTlsNowAction->setEnabled(conversation_.CanStartTls());
    QMenu* const menu = hostBox_.createStandardContextMenu();
    menu->addSeparator();
    menu->addActions({UseTlsAction, SkipCertificateCheckAction, WithoutStrictRulesAction,
                      TrustCertificateFileAction, ClientCertificateAction, StartTlsNowAction});
    menu->exec(hostBox_.mapToGlobal(position));
    delete menu;
}

// Qt's own dialog, the same on every desktop, so that it is driven the same way by the keys. The
// file chosen, as a whole path; empty when the dialog is left.
QString TlsSwitches::ChooseFile(const QString& sTitle, const QString& sFilter,
                                const QString& sFile) {
    QFileDialog dialog(&window_, sTitle, sFile.isEmpty() ? QString() : QFileInfo(sFile).path(),
                       sFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const int iResult = dialog.exec();
    GiveTheFocusBack(window_, hostBox_);
    if (iResult != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

// The passphrase of the key in sFile: none needed is an empty one; nothing when the key is
// locked and the dialog is left, which leaves the certificate as it was.
std::optional<SecretText> TlsSwitches::PassphraseFor(const QString& sFile) {
    if (!TlsSession::ClientKeyLocked({.bUse = true, .sCertificateFile = sFile.toStdString()})) {
        return SecretText();
    }
    QInputDialog dialog(&window_);
    dialog.setWindowTitle(WindowWords::tr("Client Certificate"));
    dialog.setLabelText(
        WindowWords::tr("Passphrase for the key in %1:").arg(QFileInfo(sFile).fileName()));
    dialog.setTextEchoMode(QLineEdit::Password);
    const int iResult = dialog.exec();
    GiveTheFocusBack(window_, hostBox_);
    SecretText typed(dialog.textValue().toStdString());
    dialog.setTextValue({});
    if (iResult != QDialog::Accepted) return std::nullopt;
    return typed;
}

// A change while connected applies from the next Connect, and is said to.
void TlsSwitches::SwitchChanged(NoticeKind kind, const QString& sFile) {
    const bool bOn = UseTlsAction->isChecked();
    mark_.setText(SkipCertificateCheckAction->isChecked() ? WindowWords::tr("TLS, unchecked")
                                                          : WindowWords::tr("TLS"));
    mark_.setVisible(bOn);
    const bool bIdle = conversation_.CurrentPhase() == Conversation::Phase::kIdle;
    // A file chosen while TLS is on is heard with the host box, whose description names it, as
    // the box gets the focus back from the dialog: said again, it would be heard twice.
    const bool bHeardWithTheBox =
        bOn && bIdle && (kind == NoticeKind::kTrusting || kind == NoticeKind::kClientCertificate);
    if (!bHeardWithTheBox) {
        say_(MakeNotice(kind, {.sText = sFile, .bFromTheNextConnect = !bIdle}).sWords);
    }
    changed_();
}

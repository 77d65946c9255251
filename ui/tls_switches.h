#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

#include "net/tls_session.h"
#include "ui/conversation.h"

// The TLS entries of the host box's menu: Use TLS (and Ctrl+Shift+L from anywhere), Skip
// Certificate Check, Check Without Strict Rules, Trust Certificate File and Client Certificate,
// which the next Connect takes;
// and Start TLS Now,
// for a protocol that turns a plain connection into a TLS one once the service says go ahead. The
// mark beside the host box says whether the next connection uses TLS, outside the box, whose every
// character a host may need.
class TlsSwitches final : public QObject {
  public:
    // say tells screen readers; changed is told each time Description changes.
    TlsSwitches(QWidget& window, QLineEdit& hostBox, QLabel& mark, Conversation& conversation,
                std::function<void(const QString&)> say, std::function<void()> changed);

    QAction* const UseTlsAction;
    QAction* const SkipCertificateCheckAction;
    // The chain, the dates and the name checked without the rules only the strict check adds.
    QAction* const WithoutStrictRulesAction;
    QAction* const TrustCertificateFileAction;  // a file dialog; the file is kept until the end
    QAction* const ClientCertificateAction;     // likewise, for the certificate the client sends
    QAction* const StartTlsNowAction;           // enabled only when the connection can start it

    // What the next Connect, or Start TLS Now, is to use.
    TlsOptions Options() const;
    // What the host box tells screen readers of TLS, and shows as its tooltip: how it is set, and
    // where it is set.
    QString Description() const;

  private:
    void ShowMenu(const QPoint& position);
    QString ChooseFile(const QString& sTitle, const QString& sFilter, const QString& sFile);
    std::optional<SecretText> PassphraseFor(const QString& sFile);
    void SwitchChanged(NoticeKind kind, const QString& sFile = {});

    QWidget& window_;
    QLineEdit& hostBox_;
    QLabel& mark_;
    Conversation& conversation_;
    std::function<void(const QString&)> say_;
    std::function<void()> changed_;
    QString sTrustFile_;
    QString sCertificateFile_;
    SecretText passphrase_;  // what opens its key; empty for none
};

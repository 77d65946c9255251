// TLS in the window, driven by keys: the switches in the host box's menu, the mark and what
// screen readers are told of it, the notices of each way a TLS connection goes, and Start TLS Now
// on a plain connection whose service says go ahead.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "tests/support/test_path.h"
#include "tests/support/tls_fixture.h"
#include "tests/window_fixture.h"

namespace {

using namespace std::chrono_literals;

// A certificate from the tests' CA for 127.0.0.1, which the window knows only when told to trust
// the CA's file: the machine's own trust store is made empty for the tests.
struct Certificates {
    const TestAuthority& ca = TheTestAuthority();
    Identity local = ca.Leaf(
        {.sCommonName = "kelvaro test service", .sAlternativeNames = "DNS:localhost,IP:127.0.0.1"});
    std::string sAuthorityFile = ca.sAuthorityFile;

    Certificates() {
        setenv("SSL_CERT_DIR", ca.sEmptyFolder.c_str(), 1);
        setenv("SSL_CERT_FILE", (ca.sEmptyFolder + "/none.pem").c_str(), 1);
    }
};

const Certificates& Made() {
    static const Certificates certificates;
    return certificates;
}

// The line a failed certificate check ends with.
// What the host box's description ends with while TLS is on: where its settings are.
const QString kWhereTlsIs = QStringLiteral(". TLS in this box's menu, Shift+F10");
const QString kWhereTheFixIs = QStringLiteral(
    "Trust Certificate File\u2026 or Skip Certificate Check, in the host box's menu, lets it "
    "connect.");

struct WindowTlsTest : WindowFixture {
    const Certificates& made = Made();
    Heard heard{window};

    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Opens the host box's menu as Shift+F10 does (which the keys tests try) and takes the entry of
    // the letter given.
    void ChooseInHostMenu(Qt::Key letter) {
        const auto bChosen =
            OnceShown([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                      [letter](QWidget* menu) {
                          QTest::keyClick(menu, letter);
                          // A letter whose entry is disabled leaves the menu open.
                          if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
                      });
        QLineEdit* const box = window.RemoteHostIPTextBox;
        box->setFocus();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, box->rect().center(),
                                  box->mapToGlobal(box->rect().center()));
        QApplication::sendEvent(box, &menuKey);
        EXPECT_TRUE(*bChosen) << "no menu opened";
    }

    // Trust Certificate File, its name typed into the dialog and Enter.
    void TrustFile(const std::string& sPath) { ChooseFile(Qt::Key_F, sPath); }
    // The entry of that letter, a file name typed into its dialog and Enter.
    void ChooseFile(Qt::Key letter, const std::string& sPath) {
        const auto bTyped = OnceAFileDialogShows(sPath);
        ChooseInHostMenu(letter);
        EXPECT_TRUE(*bTyped) << "no file dialog opened";
    }

    void ConnectWithKeys(int port) {
        window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
        window.RemotePortTextBox->setText(QString::number(port));
        window.RemotePortTextBox->setFocus();
        QTest::keyClick(window.RemotePortTextBox, Qt::Key_Return);
    }

    QString HostDescription() const {
        return QAccessible::queryAccessibleInterface(window.RemoteHostIPTextBox)
            ->text(QAccessible::Description);
    }
    bool WasSaid(const std::string& sWords) {
        return std::any_of(heard.said.begin(), heard.said.end(), [&](const std::string& said) {
            return said.find(sWords) != std::string::npos;
        });
    }
    QString Transcript() {
        window.ShowTranscriptAction->setChecked(true);
        RunUntil([&] { return Result().contains(QStringLiteral("Connecting to")); });
        const QString sShown = Result();
        window.ShowTranscriptAction->setChecked(false);
        return sShown;
    }
    std::string Where(int port) const { return "127.0.0.1:" + std::to_string(port); }

    TlsServer::Options AskingForAClientCertificate() const {
        return {.identity = &made.local,
                .bClientCertificate = true,
                .clientAuthority = &made.ca.authority};
    }
    std::string ConnectedWithTheClientCertificate(int port) const {
        return "Connected to " + Where(port) +
               " with TLS 1.3, certificate checked, client certificate CN=kelvaro client sent";
    }

    // Connects in plain text, the check to be skipped once TLS starts, and asks for STARTTLS.
    void SendStartTlsPlainly(int port) {
        window.TlsEntries->UseTlsAction->setChecked(false);
        window.TlsEntries->SkipCertificateCheckAction->setChecked(true);
        ConnectWithKeys(port);
        ASSERT_TRUE(RunUntil([&] { return Connected() && Result().startsWith("Connected"); }));
        window.SendCrLFCheckBox->setChecked(true);
        Send(QStringLiteral("STARTTLS"));
    }
};

// Each switch is in the host box's menu, by its letter, and Use TLS is also Ctrl+Shift+L from
// anywhere; the mark beside the box, the box's description and what is said follow them, and a
// change while connected is said to apply from the next Connect.
TEST_F(WindowTlsTest, TheSwitchesShowInTheMarkAndTheHostBoxsDescription) {
    EXPECT_FALSE(window.TlsMarkLabel->isVisible());
    window.SendCrLFCheckBox->setFocus();
    QTest::keyClick(window.SendCrLFCheckBox, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.TlsEntries->UseTlsAction->isChecked());
    EXPECT_TRUE(window.TlsMarkLabel->isVisible());
    EXPECT_EQ(window.TlsMarkLabel->text(), "TLS");
    EXPECT_EQ(HostDescription(), "TLS on" + kWhereTlsIs);

    ChooseInHostMenu(Qt::Key_K);
    EXPECT_TRUE(window.TlsEntries->SkipCertificateCheckAction->isChecked());
    EXPECT_EQ(window.TlsMarkLabel->text(), "TLS, unchecked");
    EXPECT_EQ(HostDescription(), "TLS on, certificate not checked" + kWhereTlsIs);

    TrustFile(made.sAuthorityFile);
    EXPECT_EQ(window.TlsEntries->Options().sTrustFile, made.sAuthorityFile);
    EXPECT_EQ(HostDescription(),
              "TLS on, certificate not checked, trusting tls_ca.pem" + kWhereTlsIs);
    // The dialog, accepted or left with Escape, leaves the window active and gives the focus back
    // to the host box.
    const auto hostBoxFocused = [&] {
        return QApplication::activeWindow() == &window &&
               QApplication::focusWidget() == window.RemoteHostIPTextBox;
    };
    EXPECT_TRUE(RunUntil(hostBoxFocused));
    const auto bLeft =
        OnceShown([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                  [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    ChooseInHostMenu(Qt::Key_F);
    EXPECT_TRUE(*bLeft);
    EXPECT_TRUE(RunUntil(hostBoxFocused));
    EXPECT_EQ(window.TlsEntries->Options().sTrustFile, made.sAuthorityFile);

    ChooseInHostMenu(Qt::Key_L);
    EXPECT_FALSE(window.TlsEntries->UseTlsAction->isChecked());
    EXPECT_FALSE(window.TlsMarkLabel->isVisible());
    // Where TLS is, heard with the box and shown as its tooltip, while it is off too.
    EXPECT_EQ(HostDescription(), "TLS in this box's menu, Shift+F10");
    EXPECT_EQ(window.RemoteHostIPTextBox->toolTip(), HostDescription());
    RunUntil([&] { return WasSaid("TLS off"); });
    for (const char* said : {"TLS on", "Certificate check skipped", "TLS off"})
        EXPECT_TRUE(WasSaid(said)) << said;
    // The file chosen is heard once, with the host box that gets the focus back: its
    // description names it.
    EXPECT_FALSE(WasSaid("Trusting the certificates in tls_ca.pem"));

    // While connected (plainly, as the switch was off), a change waits for the next Connect.
    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    ChooseInHostMenu(Qt::Key_L);
    EXPECT_EQ(HostDescription(), "TLS on, certificate not checked, trusting tls_ca.pem" +
                                     kWhereTlsIs +
                                     ". Read-only "
                                     "while connected to " +
                                     QString::fromStdString(Where(server.Port())));
    EXPECT_TRUE(RunUntil([&] { return WasSaid("TLS on, from the next Connect"); }));
    window.ConnectButton->click();
}

// A connection with TLS says its version and whether the certificate was checked; the transcript
// has all that was agreed, which screen readers are spared.
TEST_F(WindowTlsTest, SaysHowEachTlsConnectionWent) {
    const TlsServer service({.identity = &made.local}, AnswersOnce);
    const std::string sWhere = Where(service.Port());
    window.TlsEntries->UseTlsAction->setChecked(true);

    // The CA is unknown: the check fails, says on what, and says once where the fix is.
    ConnectWithKeys(service.Port());
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("TLS with"); }))
        << Result().toStdString();
    EXPECT_TRUE(Result().startsWith(QString::fromStdString("TLS with " + sWhere + " failed\n")))
        << Result().toStdString();
    EXPECT_TRUE(Result().contains("Kelvaro Test CA")) << Result().toStdString();
    EXPECT_TRUE(Result().endsWith(kWhereTheFixIs)) << Result().toStdString();
    EXPECT_FALSE(Connected());
    // Whole in the box's width, wrapped: nothing to scroll sideways to.
    QApplication::processEvents();
    EXPECT_EQ(window.ResultTextBox->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(window.ResultTextBox->document()->documentLayout()->documentSize().height(),
              window.ResultTextBox->document()->blockCount());
    EXPECT_TRUE(RunUntil([&] { return WasSaid(kWhereTheFixIs.toStdString()); }));
    EXPECT_EQ(std::ranges::count_if(heard.said,
                                    [](const std::string& said) {
                                        return said.find("Skip Certificate Check") !=
                                               std::string::npos;
                                    }),
              1);

    // Skipped: connected, and said to be unchecked.
    window.TlsEntries->SkipCertificateCheckAction->setChecked(true);
    ConnectWithKeys(service.Port());
    const std::string sUnchecked =
        "Connected to " + sWhere + " with TLS 1.3, certificate not checked";
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sUnchecked)).toStdString(), sUnchecked);
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sUnchecked); }));
    window.ConnectButton->click();

    // Checked, with the CA's file trusted.
    window.TlsEntries->SkipCertificateCheckAction->setChecked(false);
    TrustFile(made.sAuthorityFile);
    ConnectWithKeys(service.Port());
    const std::string sChecked = "Connected to " + sWhere + " with TLS 1.3, certificate checked";
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sChecked)).toStdString(), sChecked);
    Send(QStringLiteral("hello"));
    EXPECT_EQ(ResultOnceShown(QStringLiteral("reply\n")), "reply\n");
    window.ConnectButton->click();
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sChecked); }));

    // In the record every heading begins with its time, however long it is, and what TLS agreed
    // stands an item a line, within the view's width.
    const QString sTranscript = Transcript().replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QString sTime = QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  ");
    const auto lines = QRegularExpression::MultilineOption;
    EXPECT_TRUE(sTranscript.contains(QRegularExpression(
        sTime + QRegularExpression::escape(QString::fromStdString(sChecked)) + "$", lines)))
        << sTranscript.toStdString();
    EXPECT_TRUE(sTranscript.contains(QRegularExpression(
        sTime + QStringLiteral("TLS 1\\.3, TLS_\\w+\n  subject CN=kelvaro test service\n"
                               "  issuer CN=Kelvaro Test CA\n  valid until [^\n]+ UTC\n"
                               "  SHA-256 ([0-9A-F]{2}:){31}[0-9A-F]{2}\n  certificate checked$"),
        lines)))
        << sTranscript.toStdString();
    // And the certificates the service sent, each item set in under its certificate.
    EXPECT_TRUE(sTranscript.contains(QRegularExpression(
        sTime + QStringLiteral("certificate 1 of 1: subject CN=kelvaro test service\n"
                               "    issuer CN=Kelvaro Test CA\n    valid from [^\n]+ UTC to [^\n]+ "
                               "UTC\n    names localhost, 127\\.0\\.0\\.1\n"
                               "    serial [0-9A-F:]+\n"
                               "    key EC P-256, signed with ecdsa-with-SHA256, not a CA\n"
                               "    SHA-256 ([0-9A-F]{2}:){31}[0-9A-F]{2}\n"
                               "  chain completed by CN=Kelvaro Test CA, trusted here$"),
        lines)))
        << sTranscript.toStdString();
    // The check that failed kept them too, for they are what a user needs then: three
    // connections, three chains.
    EXPECT_EQ(
        sTranscript.count(QStringLiteral("certificate 1 of 1: subject CN=kelvaro test service")), 3)
        << sTranscript.toStdString();
    EXPECT_FALSE(WasSaid("SHA-256"));
    EXPECT_FALSE(WasSaid("certificate 1 of"));
}

// Check Without Strict Rules in the host box's menu (W) lets through a CA made without key usage,
// as openssl req -x509 makes one with Debian's configuration, which the strict check refuses.
TEST_F(WindowTlsTest, ChecksWithoutTheStrictRulesWhenAsked) {
    const Identity root =
        Issue({.sCommonName = "Plain Root", .bAuthority = true, .bKeyUsage = false}, nullptr);
    const Identity leaf =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &root);
    const std::string sRoot = WriteKeyPem(root, "window_plain_root.pem", true);
    const TlsServer service({.identity = &leaf}, AnswersOnce);
    window.TlsEntries->UseTlsAction->setChecked(true);
    TrustFile(sRoot);
    ConnectWithKeys(service.Port());
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("TLS with"); }))
        << Result().toStdString();
    EXPECT_TRUE(Result().contains("key usage")) << Result().toStdString();
    EXPECT_TRUE(
        Result().endsWith("\nCheck Without Strict Rules, in the host box's menu, lets it "
                          "connect with every other check."))
        << Result().toStdString();

    ChooseInHostMenu(Qt::Key_W);
    EXPECT_TRUE(window.TlsEntries->WithoutStrictRulesAction->isChecked());
    EXPECT_FALSE(window.TlsEntries->Options().bStrict);
    EXPECT_EQ(HostDescription(),
              "TLS on, without the strict rules, trusting window_plain_root.pem" + kWhereTlsIs);
    EXPECT_TRUE(RunUntil([&] { return WasSaid("Checking without the strict rules"); }));
    ConnectWithKeys(service.Port());
    const std::string sChecked =
        "Connected to " + Where(service.Port()) + " with TLS 1.3, certificate checked";
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sChecked)).toStdString(), sChecked);
    window.ConnectButton->click();
}

// Client Certificate in the host box's menu (I) takes a PEM file with the certificate and its key:
// the host box says so, it is said, and a service that asks for one gets it, which the notice of
// the connection says.
TEST_F(WindowTlsTest, SendsTheClientCertificateChosen) {
    const Identity client = made.ca.Leaf({.sCommonName = "kelvaro client"});
    const std::string sClientFile = WriteKeyPem(client, "window_client.pem", true);
    const TlsServer service(AskingForAClientCertificate(), AnswersOnce);
    window.TlsEntries->UseTlsAction->setChecked(true);
    TrustFile(made.sAuthorityFile);
    ChooseFile(Qt::Key_I, sClientFile);
    EXPECT_EQ(window.TlsEntries->Options().sCertificateFile, sClientFile);
    EXPECT_EQ(HostDescription(),
              "TLS on, trusting tls_ca.pem, client certificate window_client.pem" + kWhereTlsIs);
    EXPECT_FALSE(WasSaid("Sending the client certificate in window_client.pem"));
    ConnectWithKeys(service.Port());
    const std::string sConnected = ConnectedWithTheClientCertificate(service.Port());
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sConnected)).toStdString(), sConnected);
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sConnected); }));
    window.ConnectButton->click();
}

// A key locked with a passphrase is asked for it in a dialog, with the echo off, once its file is
// chosen: leaving the dialog leaves the certificate as it was, and the passphrase typed opens the
// key for the next Connect.
TEST_F(WindowTlsTest, AsksForALockedKeysPassphrase) {
    const Identity client = made.ca.Leaf({.sCommonName = "kelvaro client"});
    const std::string sP12 = WritePkcs12(client, "window_client.p12", "sesame");
    const TlsServer service(AskingForAClientCertificate(), AnswersOnce);
    window.TlsEntries->UseTlsAction->setChecked(true);
    TrustFile(made.sAuthorityFile);
    const auto answer = [](const QString& sKeys, Qt::Key end) {
        return OnceShown(
            [] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
            [sKeys, end](QWidget* dialog) {
                auto* const box = dialog->findChild<QLineEdit*>();
                EXPECT_EQ(box->echoMode(), QLineEdit::Password);
                QTest::keyClicks(box, sKeys);
                QTest::keyClick(box, end);
            });
    };
    const auto bLeft = answer(QStringLiteral("ses"), Qt::Key_Escape);
    ChooseFile(Qt::Key_I, sP12);
    EXPECT_TRUE(*bLeft) << "no passphrase asked for";
    EXPECT_EQ(window.TlsEntries->Options().sCertificateFile, "");

    const auto bTyped = answer(QStringLiteral("sesame"), Qt::Key_Return);
    ChooseFile(Qt::Key_I, sP12);
    EXPECT_TRUE(*bTyped) << "no passphrase asked for";
    EXPECT_EQ(window.TlsEntries->Options().sCertificateFile, sP12);
    ConnectWithKeys(service.Port());
    const std::string sConnected = ConnectedWithTheClientCertificate(service.Port());
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sConnected)).toStdString(), sConnected);
    window.ConnectButton->click();
}

// What a certificate says reaches the box, the record and screen readers with its control
// characters escaped: no name can clear a line or pass for words of the window's own.
TEST_F(WindowTlsTest, ACertificatesWordsAreShownEscaped) {
    const Identity spoofing =
        Issue({.sCommonName = "x", .sAlternativeNames = "DNS:\x1b[2K\rConnected"}, nullptr);
    const TlsServer service({.identity = &spoofing}, AnswersOnce);
    window.TlsEntries->UseTlsAction->setChecked(true);
    ConnectWithKeys(service.Port());
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith("TLS with"); }))
        << Result().toStdString();
    const std::string sWhy = "self-signed certificate for \\x1B[2K\\x0DConnected";
    EXPECT_TRUE(Result().endsWith(QString::fromStdString(sWhy) + "\n" + kWhereTheFixIs))
        << Result().toStdString();
    EXPECT_TRUE(Transcript().contains(QString::fromStdString(sWhy)));
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sWhy); }));
    EXPECT_FALSE(Transcript().contains(QChar(0x1B)));
}

// A service that ends the connection without close_notify may have had more to say: the close
// says so, in the box and the record.
TEST_F(WindowTlsTest, ACloseWithoutCloseNotifyIsSaid) {
    const TlsServer service({.identity = &made.local}, [](SSL* ssl, int) {
        TlsReadAtLeast(ssl, 1);
        TlsWriteAll(ssl, "partial");
    });
    window.TlsEntries->UseTlsAction->setChecked(true);
    window.TlsEntries->SkipCertificateCheckAction->setChecked(true);
    ConnectWithKeys(service.Port());
    ASSERT_TRUE(RunUntil([&] { return Connected() && Result().startsWith("Connected"); }));
    Send(QStringLiteral("go"));
    const QString sClosed = QString::fromStdString("partial\nConnection closed by " +
                                                   Where(service.Port()) + " without close_notify");
    EXPECT_EQ(ResultOnceShown(sClosed), sClosed);
    EXPECT_TRUE(Transcript().contains("without close_notify"));
}

// A service with STARTTLS: it says go ahead to the command, then speaks TLS on the same
// connection, or, when it fails the client, goes on in plain text or goes away.
enum class AfterGoAhead { kTls, kPlainText, kGone };
std::function<bool(int)> GoAhead(AfterGoAhead after) {
    return [after](int client) {
        if (ReadLine(client) != "STARTTLS\r\n") return false;
        WriteAll(client, "220 Go ahead\r\n");
        if (after == AfterGoAhead::kTls) return true;
        ReadAtLeast(client, 1);
        if (after == AfterGoAhead::kGone) {
            CloseWithoutReset(client);
            return false;
        }
        WriteAll(client, "500 What was that?\r\n");
        ReadUntilClosed(client);
        return false;
    };
}

// Start TLS Now is there once a plain connection is open and all sent has gone; it turns the
// connection into a TLS one, checked against the host it was made to, and says so as a TLS
// connect does.
TEST_F(WindowTlsTest, StartTlsNowSecuresTheOpenConnection) {
    const TlsServer service({.identity = &made.local, .plainFirst = GoAhead(AfterGoAhead::kTls)},
                            AnswersOnce);
    const std::string sWhere = Where(service.Port());
    window.TlsEntries->StartTlsNowAction->setEnabled(true);
    ChooseInHostMenu(Qt::Key_N);  // not connected: not there to take
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(window.TlsEntries->StartTlsNowAction->isEnabled());

    TrustFile(made.sAuthorityFile);
    ConnectWithKeys(service.Port());
    ASSERT_TRUE(
        RunUntil([&] { return Result() == QString::fromStdString("Connected to " + sWhere); }));
    window.SendCrLFCheckBox->setChecked(true);
    Send(QStringLiteral("STARTTLS"));
    EXPECT_EQ(ResultOnceShown(QStringLiteral("220 Go ahead\n")), "220 Go ahead\n");
    ChooseInHostMenu(Qt::Key_N);
    const std::string sSecured = "Connected to " + sWhere + " with TLS 1.3, certificate checked";
    EXPECT_EQ(ResultOnceShown(QString::fromStdString(sSecured)).toStdString(), sSecured);
    Send(QStringLiteral("hello"));
    EXPECT_EQ(ResultOnceShown(QStringLiteral("reply\n")), "reply\n");
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sSecured); }));
    // Heard alone: that TLS was starting is not heard with what came of it.
    EXPECT_FALSE(WasSaid("Starting TLS\u2026. " + sSecured));
    EXPECT_FALSE(WasSaid(sSecured + ". Starting TLS"));
    const QString sTranscript = Transcript();
    EXPECT_LT(sTranscript.indexOf("220 Go ahead"), sTranscript.indexOf("Starting TLS"));
    EXPECT_LT(sTranscript.indexOf("Starting TLS"), sTranscript.indexOf(sSecured.c_str()));
    EXPECT_TRUE(sTranscript.contains("SHA-256")) << sTranscript.toStdString();
    window.ConnectButton->click();
}

// A go-ahead still on its way when Start TLS Now is taken is shown as received, not fed to the
// handshake.
TEST_F(WindowTlsTest, AGoAheadThatComesLateIsShownAsReceived) {
    std::promise<void> goAheadSent;
    auto goAhead = goAheadSent.get_future().share();
    const TlsServer service({.identity = &made.local,
                             .plainFirst =
                                 [&goAheadSent](int client) {
                                     ReadLine(client);
                                     WriteAll(client, "220 Go ahead\r\n");
                                     goAheadSent.set_value();
                                     return true;
                                 }},
                            AnswersOnce);
    SendStartTlsPlainly(service.Port());
    ASSERT_TRUE(RunUntil([&] { return window.conversation().CanStartTls(); }));
    goAhead.wait();  // there, and not yet read
    window.TlsEntries->StartTlsNowAction->trigger();
    const std::string sSecured =
        "Connected to " + Where(service.Port()) + " with TLS 1.3, certificate not checked";
    EXPECT_TRUE(RunUntil([&] { return WasSaid(sSecured); }));
    const QString sTranscript = Transcript();
    EXPECT_TRUE(sTranscript.contains("220 Go ahead")) << sTranscript.toStdString();
    EXPECT_LT(sTranscript.indexOf("220 Go ahead"), sTranscript.indexOf(sSecured.c_str()));
    window.ConnectButton->click();
}

// The bytes of a character that the plain text left unfinished end with it, as U+FFFD: nobody on
// the path before the handshake can shape the first text that comes over TLS.
TEST_F(WindowTlsTest, APlainCharacterLeftUnfinishedEndsWithThePlainText) {
    const TlsServer service({.identity = &made.local,
                             .plainFirst =
                                 [](int client) {
                                     ReadLine(client);
                                     WriteAll(client, "220 Go ahead \xE2\x82");
                                     return true;
                                 }},
                            [](SSL* ssl, int) {
                                TlsWriteAll(ssl, "\xAC secured\r\n");
                                TlsReadAtLeast(ssl, std::string::npos);
                            });
    SendStartTlsPlainly(service.Port());
    ASSERT_TRUE(RunUntil([&] { return Transcript().contains("220 Go ahead"); }));
    ASSERT_TRUE(RunUntil([&] { return window.conversation().CanStartTls(); }));
    window.TlsEntries->StartTlsNowAction->trigger();
    ASSERT_TRUE(RunUntil([&] { return Transcript().contains("secured"); }));
    const QString sTranscript = Transcript();
    EXPECT_FALSE(sTranscript.contains(QString::fromUtf8("\u20AC"))) << sTranscript.toStdString();
    EXPECT_EQ(sTranscript.count(QChar(0xFFFD)), 2) << sTranscript.toStdString();
    window.ConnectButton->click();
}

// A service that says go ahead and then answers the handshake in plain text, or goes away, ends
// the connection with words on what failed.
TEST_F(WindowTlsTest, AServiceThatFailsStartTlsIsSaidTo) {
    for (const auto& [after, sWhy] : {
             std::pair{AfterGoAhead::kPlainText, "the service did not answer in TLS"},
             std::pair{AfterGoAhead::kGone, "the service closed the connection in the handshake"},
         }) {
        const TlsServer service({.identity = &made.local, .plainFirst = GoAhead(after)},
                                AnswersOnce);
        ConnectWithKeys(service.Port());
        ASSERT_TRUE(RunUntil([&] { return Connected() && Result().startsWith("Connected"); }));
        window.SendCrLFCheckBox->setChecked(true);
        Send(QStringLiteral("STARTTLS"));
        EXPECT_EQ(ResultOnceShown(QStringLiteral("220 Go ahead\n")), "220 Go ahead\n");
        ChooseInHostMenu(Qt::Key_N);
        const QString sFailed =
            QString::fromStdString("TLS with " + Where(service.Port()) + " failed\n" + sWhy);
        EXPECT_TRUE(RunUntil([&] { return Result().startsWith(sFailed); }))
            << Result().toStdString();
        EXPECT_FALSE(Result().contains(kWhereTheFixIs));  // no certificate to trust or skip
        EXPECT_FALSE(Connected());
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <QTest>
#include <future>
#include <string>
#include <vector>

#include "tests/hex.h"
#include "tests/local_server.h"
#include "tests/run_until.h"
#include "ui/main_window.h"

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
void PrintTo(const QPoint& p, std::ostream* out) {
    *out << '(' << p.x() << ", " << p.y() << ')';
}
void PrintTo(const QSize& s, std::ostream* out) {
    *out << s.width() << 'x' << s.height();
}
void PrintTo(const QRect& r, std::ostream* out) {
    PrintTo(r.topLeft(), out);
    PrintTo(r.size(), out);
}

namespace {

using namespace std::chrono_literals;

// The result box shows a CR LF, or a lone CR or LF, as one line break.
QString Shown(const std::u16string& text) {
    QString shown = QString::fromStdU16String(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

struct WindowTest : testing::Test {
    MainWindow window;

    bool RunUntil(const std::function<bool()>& done) { return ::RunUntil(window.loop(), done); }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString Result() const { return window.ResultTextBox->toPlainText(); }
    // Received text and notices reach the box on its next refresh.
    QString ResultOnceShown(const QString& expected) {
        RunUntil([&] { return Result() == expected; });
        return Result();
    }

    void ConnectTo(const LocalServer& server) {
        window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
        window.RemotePortTextBox->setText(QString::number(server.Port()));
        Click(window.ConnectButton);
        ASSERT_TRUE(RunUntil([&] { return window.connection().sock.State() == kStateConnected; }));
    }
};

struct Expected {
    QWidget* control;
    const char* name;
    QRect geometry;  // pixels at 96 DPI: twips / 15
    QString text;
};

QString TextOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* box = qobject_cast<QLineEdit*>(control)) return box->text();
    return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
}

TEST_F(WindowTest, StartsWithEveryControlInPlace) {
    ASSERT_EQ(window.logicalDpiX(), 96);
    EXPECT_EQ(window.windowTitle(), "Kelvaro Interface");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.size(), QSize(287, 344));
    const std::vector<Expected> controls = {
        {window.ConnectButton, "ConnectButton", {8, 8, 97, 33}, "Connect"},
        {window.RemoteHostIPLabel,
         "RemoteHostIPLabel",
         {132, 0, 145, 25},
         "Remote Host-IP      Port"},
        {window.RemoteHostIPTextBox, "RemoteHostIPTextBox", {128, 16, 81, 20}, "localhost"},
        {window.RemotePortTextBox, "RemotePortTextBox", {216, 16, 57, 20}, "4321"},
        {window.TransmitTextLable, "TransmitTextLable", {8, 72, 81, 17}, "Text to send"},
        {window.TransmitTextBox, "TransmitTextBox", {8, 88, 265, 25}, ""},
        {window.SendCrLFCheckBox, "SendCrLFCheckBox", {8, 120, 105, 17}, "Append CRLF"},
        {window.SendToRemoteButton, "SendToRemoteButton", {192, 120, 73, 25}, "Send"},
        {window.TextResultLabel, "TextResultLabel", {8, 160, 81, 17}, "Result"},
        {window.ResultTextBox, "ResultTextBox", {8, 176, 273, 161}, ""},
    };
    for (const auto& [control, name, geometry, text] : controls) {
        EXPECT_EQ(control->objectName(), name);
        EXPECT_EQ(window.findChild<QWidget*>(name), control) << name;
        EXPECT_EQ(control->geometry(), geometry) << name;
        EXPECT_EQ(TextOf(control), text) << name;
    }
    EXPECT_EQ(window.SendCrLFCheckBox->checkState(), Qt::Unchecked);
    EXPECT_EQ(window.ResultTextBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window.ResultTextBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(window.ResultTextBox->isReadOnly());
    for (const HorizontalLine* line : {window.Line1, window.Line2}) {
        EXPECT_EQ(line->X1(), 0);
        EXPECT_EQ(line->X2(), 4440);
        EXPECT_EQ(line->Y1(), line->Y2());
        EXPECT_EQ(line->BorderWidth(), 4);
    }
    EXPECT_EQ(window.Line1->Y1(), 960);
    EXPECT_EQ(window.Line2->Y1(), 2280);
    EXPECT_EQ(window.Line1->geometry(), QRect(0, 62, 296, 4));
}

struct ResizeCase {
    QSize size;         // outer size in pixels, frame included
    int transmitWidth;  // what follows the size, in pixels
    int lineX2;         // twips
    QSize resultSize;
    int sendLeft;
};

TEST_F(WindowTest, FollowsItsSizeOnlyWhenTallEnough) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<QWidget*> fixed = {window.ConnectButton,       window.RemoteHostIPLabel,
                                         window.RemoteHostIPTextBox, window.RemotePortTextBox,
                                         window.TransmitTextLable,   window.SendCrLFCheckBox,
                                         window.TextResultLabel};
    std::vector<QRect> fixedGeometry;
    for (QWidget* control : fixed)
        fixedGeometry.push_back(control->geometry());

    const std::vector<ResizeCase> cases = {
        // wider and taller: W = 9000, H = 7500 twips
        {{600, 500}, 580, 9000, {580, 291}, 507},
        // H = 3150, just past 3140: the box keeps 10 twips, one pixel
        {{400, 210}, 380, 6000, {380, 1}, 307},
        // H = 3135: nothing changes from the case before
        {{300, 209}, 380, 6000, {380, 1}, 307},
        // narrower than the host and port boxes reach: they stay where they are
        {{150, 400}, 130, 2250, {130, 191}, 57},
    };
    for (const auto& [size, transmitWidth, lineX2, resultSize, sendLeft] : cases) {
        window.resize(size - (window.frameGeometry().size() - window.size()));
        RunUntil([&] { return window.frameGeometry().size() == size; });
        const std::string context =
            std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_EQ(window.TransmitTextBox->width(), transmitWidth) << context;
        EXPECT_EQ(window.Line1->X2(), lineX2) << context;
        EXPECT_EQ(window.Line2->X2(), lineX2) << context;
        EXPECT_EQ(window.ResultTextBox->size(), resultSize) << context;
        EXPECT_EQ(window.ResultTextBox->pos(), QPoint(8, 176)) << context;
        EXPECT_EQ(window.SendToRemoteButton->pos(), QPoint(sendLeft, 120)) << context;
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            EXPECT_EQ(fixed[i]->geometry(), fixedGeometry[i]) << context << " " << i;
        }
    }
}

TEST_F(WindowTest, ConnectTogglesToDisconnectAndBack) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    ConnectTo(server);
    EXPECT_EQ(window.ConnectButton->text(), "Disconnect");
    EXPECT_TRUE(window.connection().runState.bConnected);
    Click(window.ConnectButton);
    // The click returns only once the socket is closed.
    EXPECT_EQ(window.connection().sock.State(), kStateClosed);
    EXPECT_EQ(window.ConnectButton->text(), "Connect");
    EXPECT_FALSE(window.connection().runState.bConnected);
}

TEST_F(WindowTest, SendsTheTextWithOrWithoutCrLf) {
    struct SendCase {
        QString text;
        Qt::CheckState crlf;
        std::string bytes;
    };
    const std::vector<SendCase> cases = {
        {"hi", Qt::Unchecked, Bytes("68 69")},
        {"hi", Qt::Checked, Bytes("68 69 0D 0A")},
        {"hi", Qt::PartiallyChecked, Bytes("68 69 0D 0A")},
        {QString(QChar(0x00E9)), Qt::Unchecked, Bytes("C3 A9")},
        {"", Qt::Checked, Bytes("0D 0A")},
    };
    for (const auto& [text, crlf, bytes] : cases) {
        std::promise<std::string> received;
        LocalServer server([&](int client) { received.set_value(ReadUntilClosed(client)); });
        ConnectTo(server);
        window.TransmitTextBox->setText(text);
        window.SendCrLFCheckBox->setCheckState(crlf);
        Click(window.SendToRemoteButton);
        EXPECT_EQ(window.TransmitTextBox->text(), text);
        ::RunFor(window.loop(), 20ms);
        Click(window.ConnectButton);
        EXPECT_EQ(Hex(received.get_future().get()), Hex(bytes)) << text.toStdString();
    }
}

TEST_F(WindowTest, SendBeforeConnectingShowsANoticeAndSendsNothing) {
    for (const QString& host : {QStringLiteral("localhost"), QStringLiteral("h\u00F4te")}) {
        window.RemoteHostIPTextBox->setText(host);
        window.ResultTextBox->setPlainText(QStringLiteral("old"));
        Click(window.SendToRemoteButton);
        EXPECT_EQ(Result(), "No connected to " + host);
    }
}

TEST_F(WindowTest, ShowsOnlyTheLatestBlockAndEmptiesTheBoxOnSend) {
    LocalServer server([](int client) {
        WriteAll(client, "first\r\n");
        ReadAtLeast(client, 1);
        WriteAll(client, "second\rend");
        ReadUntilClosed(client);
    });
    ConnectTo(server);
    ASSERT_EQ(ResultOnceShown(Shown(u"first\r\n\n\r\n")), Shown(u"first\r\n\n\r\n"));
    window.TransmitTextBox->setText(QStringLiteral("go"));
    Click(window.SendToRemoteButton);
    EXPECT_EQ(Result(), "");  // emptied before anything is sent
    EXPECT_EQ(ResultOnceShown(Shown(u"second\r\nend\r\n")), Shown(u"second\r\nend\r\n"));
    Click(window.ConnectButton);
}

TEST_F(WindowTest, ARemoteCloseBringsBackConnectAndTheNextClickConnectsAgain) {
    std::atomic<int> accepted = 0;
    LocalServer server([&](int) { ++accepted; });
    ConnectTo(server);
    ASSERT_TRUE(RunUntil([&] { return window.ConnectButton->text() == "Connect"; }));
    EXPECT_FALSE(window.connection().runState.bConnected);
    Click(window.ConnectButton);
    EXPECT_EQ(window.ConnectButton->text(), "Disconnect");
    ASSERT_TRUE(RunUntil([&] { return accepted == 2; }));
}

TEST_F(WindowTest, AFailedConnectionSaysWhy) {
    const int port = RefusingPort();
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(port));
    Click(window.ConnectButton);
    EXPECT_EQ(window.ConnectButton->text(), "Disconnect");
    ASSERT_TRUE(RunUntil([&] { return window.ConnectButton->text() == "Connect"; }));
    const QString notice =
        QStringLiteral("Could not connect to 127.0.0.1:%1: Connection refused").arg(port);
    EXPECT_EQ(ResultOnceShown(notice), notice);
    EXPECT_FALSE(window.connection().runState.bConnected);
}

TEST_F(WindowTest, ABadPortIsNamedAndNothingElseHappens) {
    for (const QString& port :
         {QString(), QStringLiteral("abc"), QStringLiteral("70000"), QStringLiteral("-1"),
          QStringLiteral("+80"), QStringLiteral(" 80")}) {
        window.RemotePortTextBox->setText(port);
        Click(window.ConnectButton);
        EXPECT_EQ(Result(), QStringLiteral("\"%1\" is not a port number: enter a whole number from "
                                           "1 to 65535.")
                                .arg(port));
        EXPECT_EQ(window.ConnectButton->text(), "Connect");
        EXPECT_EQ(window.connection().sock.State(), kStateClosed);
    }
}

}  // namespace

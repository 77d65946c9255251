#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QFontMetrics>
#include <QTest>
#include <future>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "tests/hex.h"
#include "tests/local_server.h"
#include "tests/window_fixture.h"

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

using WindowTest = WindowFixture;

struct Expected {
    QWidget* control;
    const char* name;
    QRect geometry;  // pixels at 96 DPI: twips / 15
    QString text;
};

QString TextOf(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return WindowFixture::Caption(button);
    }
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
        {{210, 400}, 190, 3150, {190, 191}, 117},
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
    EXPECT_EQ(Caption(window.ConnectButton), "Disconnect");
    EXPECT_TRUE(window.connection().runState.bConnected);
    Click(window.ConnectButton);
    // The click returns only once the socket is closed.
    EXPECT_EQ(window.connection().sock.State(), kStateClosed);
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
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
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
    EXPECT_FALSE(window.connection().runState.bConnected);
    Click(window.ConnectButton);
    EXPECT_EQ(Caption(window.ConnectButton), "Disconnect");
    ASSERT_TRUE(RunUntil([&] { return accepted == 2; }));
}

TEST_F(WindowTest, AFailedConnectionSaysWhy) {
    const int port = RefusingPort();
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(port));
    Click(window.ConnectButton);
    EXPECT_EQ(Caption(window.ConnectButton), "Disconnect");
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
    const QString notice =
        QStringLiteral("Could not connect to 127.0.0.1:%1\nConnection refused").arg(port);
    EXPECT_EQ(ResultOnceShown(notice), notice);
    EXPECT_FALSE(window.connection().runState.bConnected);
}

TEST_F(WindowTest, ABadPortOrABlankHostIsNamedAndNothingElseHappens) {
    const auto badPort = [](const QString& port) {
        return QStringLiteral("\"%1\" is not a port number.\nEnter a whole number from 1 to 65535.")
            .arg(port);
    };
    const QString noHost =
        QStringLiteral("No remote host to connect to.\nEnter its name or address.");
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("localhost"), QString()},
        {QStringLiteral("localhost"), "abc"},
        {QStringLiteral("localhost"), "0"},
        {QStringLiteral("localhost"), "70000"},
        {QStringLiteral("localhost"), "-1"},
        {QStringLiteral("localhost"), "+80"},
        {QStringLiteral("localhost"), "8 0"},
        {QString(), "80"},
        {QStringLiteral("   "), "80"},
    };
    for (const auto& [host, port] : cases) {
        window.RemoteHostIPTextBox->setText(host);
        window.RemotePortTextBox->setText(port);
        Click(window.ConnectButton);
        EXPECT_EQ(Result(), host == "localhost" ? badPort(port) : noHost) << port.toStdString();
        EXPECT_EQ(Caption(window.ConnectButton), "Connect");
        EXPECT_EQ(window.connection().sock.State(), kStateClosed);
    }
    // A paste that went into the port box by mistake is quoted short, not in full.
    window.RemoteHostIPTextBox->setText(QStringLiteral("localhost"));
    window.RemotePortTextBox->setText(QString(100000, QLatin1Char('7')));
    Click(window.ConnectButton);
    EXPECT_EQ(Result(), badPort(QString(20, QLatin1Char('7')) + QChar(0x2026)));
}

// Spaces around the digits are what a person may well type, and mean the number.
TEST_F(WindowTest, APortWithSpacesAroundItConnects) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    for (const QString& format : {QStringLiteral(" %1"), QStringLiteral("%1 ")}) {
        window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
        window.RemotePortTextBox->setText(format.arg(server.Port()));
        Click(window.ConnectButton);
        EXPECT_TRUE(RunUntil([&] { return window.connection().sock.State() == kStateConnected; }));
        Click(window.ConnectButton);
    }
}

// A failure says so until the next Connect, which says what it is doing and then that it is done.
TEST_F(WindowTest, NoticesSayWhatTheConnectionIsDoingAndNeverOutliveIt) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(RefusingPort()));
    Click(window.ConnectButton);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith(QStringLiteral("Could not")); }));

    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    window.RemotePortTextBox->setText(QString::number(server.Port()));
    Click(window.ConnectButton);
    EXPECT_EQ(Result(), QStringLiteral("Connecting to %1\u2026").arg(where));
    EXPECT_EQ(ResultOnceShown("Connected to " + where), "Connected to " + where);
    Click(window.SendToRemoteButton);
    EXPECT_EQ(Result(), "");  // emptied by Send, as any text is
    Click(window.ConnectButton);
    EXPECT_EQ(Result(), "");
}

// What a person pastes goes out whole: far past QLineEdit's default of 32,767 characters, with
// characters of every UTF-8 length, checked byte for byte by the service.
TEST_F(WindowTest, APastedMebibyteGoesOutWhole) {
    QString text;
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("line %1: caf\u00E9 \u20AC \U0001F600\t").arg(text.size());
    std::string expected = UTF8_Encode(text.toStdU16String()) + "\r\n";
    std::promise<std::string> received;
    LocalServer server(
        [&](int client) { received.set_value(ReadAtLeast(client, expected.size())); });
    ConnectTo(server);
    QApplication::clipboard()->setText(text);
    window.TransmitTextBox->setFocus();
    QTest::keyClick(window.TransmitTextBox, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(window.TransmitTextBox->text().size(), text.size());
    window.SendCrLFCheckBox->setChecked(true);
    Click(window.SendToRemoteButton);
    auto bytes = received.get_future();
    ASSERT_TRUE(RunUntil([&] { return bytes.wait_for(0s) == std::future_status::ready; }));
    const std::string got = bytes.get();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    Click(window.ConnectButton);
}

struct KeyboardTest : WindowFixture {
    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }
};

TEST_F(KeyboardTest, TabMovesThroughEveryControlAndOutOfTheResultBox) {
    EXPECT_EQ(Focused(), window.ConnectButton);
    // The focused control is marked from the start, not only after the first key.
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
    const std::vector<QWidget*> order = {window.RemoteHostIPTextBox, window.RemotePortTextBox,
                                         window.TransmitTextBox,     window.SendCrLFCheckBox,
                                         window.SendToRemoteButton,  window.ResultTextBox,
                                         window.ConnectButton};
    for (QWidget* next : order) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        EXPECT_EQ(Focused(), next) << next->objectName().toStdString();
    }
    window.ResultTextBox->setFocus();
    QTest::keyClick(window.ResultTextBox, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), window.SendToRemoteButton);
    EXPECT_EQ(Result(), "");  // no Tab was typed into it
}

TEST_F(KeyboardTest, EnterInTheTextBoxAndAltKeysClickTheirControls) {
    std::promise<std::string> received;
    LocalServer server([&](int client) { received.set_value(ReadAtLeast(client, 4)); });
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    window.RemotePortTextBox->setText(QString::number(server.Port()));

    // Alt keys and Enter click as a mouse would, after the button's brief pressed look.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(RunUntil([&] { return Result() == "No connected to 127.0.0.1"; }));
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Disconnect"; }));
    ASSERT_TRUE(RunUntil([&] { return window.connection().sock.State() == kStateConnected; }));
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(RunUntil([&] { return window.SendCrLFCheckBox->isChecked(); }));

    window.TransmitTextBox->setFocus();
    QTest::keyClicks(window.TransmitTextBox, QStringLiteral("hi"));
    QTest::keyClick(window.TransmitTextBox, Qt::Key_Return);
    auto bytes = received.get_future();
    ASSERT_TRUE(RunUntil([&] { return bytes.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(Hex(bytes.get()), Hex("hi\r\n"));
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
}

TEST_F(WindowTest, EveryControlHasANameForScreenReaders) {
    const std::vector<std::pair<QWidget*, QString>> names = {
        {window.ConnectButton, "Connect"},        {window.RemoteHostIPTextBox, "Remote Host-IP"},
        {window.RemotePortTextBox, "Port"},       {window.TransmitTextBox, "Text to send"},
        {window.SendCrLFCheckBox, "Append CRLF"}, {window.SendToRemoteButton, "Send"},
        {window.ResultTextBox, "Result"},
    };
    for (const auto& [control, name] : names) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), name) << name.toStdString();
    }
    EXPECT_EQ(window.RemoteHostIPLabel->buddy(), window.RemoteHostIPTextBox);
    EXPECT_EQ(window.TransmitTextLable->buddy(), window.TransmitTextBox);
    EXPECT_EQ(window.TextResultLabel->buddy(), window.ResultTextBox);
}

// Never so narrow that Send covers the check box, yet narrower than the host and port boxes.
TEST_F(WindowTest, HasAMinimumSizeThatKeepsTheSendRowApart) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(40, 40);
    RunFor(window.loop(), 50ms);
    EXPECT_GE(window.SendToRemoteButton->x(), window.SendCrLFCheckBox->geometry().right());
    EXPECT_LT(window.frameGeometry().width(), window.RemotePortTextBox->geometry().right());
    EXPECT_GE(window.height(), window.SendToRemoteButton->geometry().bottom());
}

// What the user sees: columns line up because every character is as wide as every other. (A
// font's own fixed-pitch flag is not to be trusted: fontconfig leaves it off for some that are.)
TEST_F(WindowTest, TheResultBoxUsesAFixedWidthFont) {
    const QFontMetrics metrics(window.ResultTextBox->font());
    const int width = metrics.horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(width, 0);
    for (const char c : {'i', 'W', 'm', '.'}) {
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(c)), width) << c;
    }
}

}  // namespace

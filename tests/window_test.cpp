#include <gtest/gtest.h>

#include <netdb.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <future>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "tests/hex.h"
#include "tests/support/local_server.h"
#include "tests/window_fixture.h"
#include "ui/announcer.h"
#include "ui/hex_dump.h"
#include "words/connection_words.h"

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
    if (auto* label = qobject_cast<QLabel*>(control)) return QString(label->text()).remove('&');
    if (auto* box = qobject_cast<QLineEdit*>(control)) return box->text();
    return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
}

TEST_F(WindowTest, StartsWithEveryControlInPlace) {
    ASSERT_EQ(window.logicalDpiX(), 96);
    EXPECT_EQ(window.windowTitle(), "Kelvaro Interface");
    // Its own icon, in the sizes a window's icon is shown at.
    EXPECT_EQ(window.windowIcon().availableSizes(),
              (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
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
    EXPECT_TRUE(window.ResultTextBox->isReadOnly());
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

// A desktop set for larger text than Qt's own 9 pt enlarges the window: every control, gap and
// caption alike, and no caption or text is cut off. A desktop at 9 pt or less leaves it as it is.
TEST(WindowTextSize, FollowsTheDesktopsFontSize) {
    const QFont desktop = QApplication::font();
    for (const double dPoints : {8.0, 9.0, 10.0, 14.0, 20.0}) {
        QFont font = desktop;
        font.setPointSizeF(dPoints);
        QApplication::setFont(font);
        MainWindow window;
        const double dScale = std::max(1.0, dPoints / 9.0);
        const std::string context = std::to_string(dPoints) + " pt";
        EXPECT_NEAR(window.font().pointSizeF(), 8.0 * dScale, 0.01) << context;
        EXPECT_NEAR(window.ResultTextBox->font().pointSizeF(), 8.0 * dScale, 0.01) << context;
        EXPECT_NEAR(window.width(), 287 * dScale, 1.0) << context;
        EXPECT_NEAR(window.ConnectButton->width(), 97 * dScale, 1.0) << context;
        EXPECT_NEAR(window.TransmitTextBox->y(), 88 * dScale, 1.0) << context;
        for (auto* button : window.findChildren<QAbstractButton*>()) {
            QFontMetrics metrics(button->font());
            EXPECT_LE(metrics.horizontalAdvance(WindowFixture::Caption(button)), button->width())
                << context << " " << button->objectName().toStdString();
            EXPECT_LE(metrics.height(), button->height()) << context;
        }
        for (auto* label : window.findChildren<QLabel*>()) {
            if (label->objectName().isEmpty()) continue;  // the notification's, which is not seen
            QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.horizontalAdvance(QString(label->text()).remove('&')), label->width())
                << context << " " << label->objectName().toStdString();
            EXPECT_LE(metrics.height(), label->height()) << context;
        }
        for (auto* box : window.findChildren<QLineEdit*>()) {
            EXPECT_LE(QFontMetrics(box->font()).height(), box->contentsRect().height())
                << context << " " << box->objectName().toStdString();
        }
    }
    QApplication::setFont(desktop);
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
        RunUntil([&, wanted = size] { return window.frameGeometry().size() == wanted; });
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
    EXPECT_NE(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
    Click(window.ConnectButton);
    // The click returns only once the socket is closed.
    EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
    EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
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
        ::RunFor(window.conversation().Loop(), 20ms);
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
    ASSERT_EQ(ResultOnceShown("first\n"), "first\n");
    window.TransmitTextBox->setText(QStringLiteral("go"));
    Click(window.SendToRemoteButton);
    EXPECT_EQ(Result(), "Sending 2 bytes\u2026");  // emptied, then how far the send has got
    EXPECT_EQ(ResultOnceShown("second\nend\n"), "second\nend\n");
    Click(window.ConnectButton);
}

// Each line end that came over the wire is one line break in the box, whichever form it took,
// and the box ends with a line break, one of its own when the text did not end with one.
TEST_F(WindowTest, ShowsEachLineEndReceivedAsOneLineBreak) {
    const std::vector<std::pair<std::string, QStringList>> cases = {
        {"+PONG\r\n", {"+PONG", ""}},
        {"$10\r\nh\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C\r\n",
         {"$10", "h\u00E9llo \u4E16\u754C", ""}},
        {"a\rb", {"a", "b", ""}},
        {"a\nb", {"a", "b", ""}},
        {"no end", {"no end", ""}},
        {"a\r\rb\n\nc\r\nd\n\re", {"a", "", "b", "", "c", "d", "", "e", ""}},
        {"\r\n", {"", ""}},
    };
    for (const auto& [reply, lines] : cases) {
        LocalServer server([sent = reply](int client) {
            WriteAll(client, sent);
            ReadUntilClosed(client);
        });
        ConnectTo(server);
        const QString expected = lines.join(QLatin1Char('\n'));
        EXPECT_EQ(ResultOnceShown(expected), expected) << testing::PrintToString(reply);
        EXPECT_EQ(window.ResultTextBox->document()->blockCount(), lines.size());
        Click(window.ConnectButton);
    }
}

// What the service said shows, and how the connection ended shows under it: a reset that
// comes at once after the reply, before the box's refresh, or a close.
TEST_F(WindowTest, AReplyShowsWithHowTheConnectionEndedUnderIt) {
    for (int run = 0; run < 20; ++run) {
        LocalServer server([](int client) {
            WriteAll(client, "reply\r\n");
            ResetOnClose(client);
        });
        ClickConnect(server);
        const QString expected =
            QStringLiteral("reply\nConnection to 127.0.0.1:%1 lost\nConnection reset by peer")
                .arg(server.Port());
        ASSERT_EQ(ResultOnceShown(expected), expected) << run;
    }
    LocalServer closing([](int client) { WriteAll(client, "bye\r\n"); });
    ClickConnect(closing);
    const QString closed =
        QStringLiteral("bye\nConnection closed by 127.0.0.1:%1").arg(closing.Port());
    EXPECT_EQ(ResultOnceShown(closed), closed);
    // A character that never came whole shows as U+FFFD.
    LocalServer cut([](int client) { WriteAll(client, "abc\xE2\x82"); });
    ClickConnect(cut);
    const QString cutShort =
        QStringLiteral("abc\uFFFD\nConnection closed by 127.0.0.1:%1").arg(cut.Port());
    EXPECT_EQ(ResultOnceShown(cutShort), cutShort);
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
    // Cleared like any notice: the next click starts afresh.
    Click(window.SendToRemoteButton);
    EXPECT_EQ(Result(), "No connected to 127.0.0.1");
}

// Each notice and the first line of each block reach a screen reader as they happen, as a
// notification that is spoken wherever the focus is; what one pass of the loop brings (a reply
// and the close after it) is heard at once.
TEST_F(WindowTest, ScreenReadersHearWhatHappens) {
    window.show();
    auto* announcer = window.findChild<QWidget*>(QStringLiteral("Announcer"));
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(), QAccessible::Notification);
    // The window is told as a window, by its title.
    QAccessibleInterface* const frame = QAccessible::queryAccessibleInterface(&window);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Kelvaro Interface");
    Heard heard(window);
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "first line\r\nsecond line\r\n");
    });
    const std::string where = "127.0.0.1:" + std::to_string(server.Port());
    ConnectTo(server);
    Send(QStringLiteral("go"));
    const auto lastSaid = [&heard] { return heard.said.empty() ? "" : heard.said.back(); };
    RunUntil([&] { return lastSaid().starts_with("Connection closed by " + where); });
    // Told in this order, in as many notifications as came far enough apart, each of one line
    // with its newest message first. That the connection is being made is heard only when it
    // takes long enough to be heard alone: never with the outcome that follows it.
    std::vector<std::string> told;
    for (const std::string& said : heard.said) {
        std::vector<std::string> messages;
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t end = said.find(". ", at);
            messages.push_back(said.substr(at, end - at));
            at = end == std::string::npos ? end : end + 2;
        }
        if (messages.size() > 1) {
            EXPECT_EQ(said.find("Connecting to"), std::string::npos) << said;
        }
        told.insert(told.end(), messages.rbegin(), messages.rend());
    }
    std::erase(told, "Connecting to " + where + "\u2026");
    EXPECT_EQ(told,
              (std::vector<std::string>{"Connected to " + where, "first line, and 1 more line",
                                        "Connection closed by " + where}));
    Click(window.SendToRemoteButton);
    EXPECT_TRUE(RunUntil([&] { return lastSaid() == "No connected to 127.0.0.1"; }));
    // The notification has no name; what it says is a visible label inside it, from which
    // screen readers take their braille line and their history of notifications.
    QAccessibleInterface* const notification = QAccessible::queryAccessibleInterface(announcer);
    EXPECT_EQ(notification->text(QAccessible::Name), "");
    ASSERT_EQ(notification->childCount(), 1);
    QAccessibleInterface* const label = notification->child(0);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), "No connected to 127.0.0.1");
    EXPECT_FALSE(label->state().invisible);
}

// A send that no reply answers within a moment is heard itself, once it has gone out, and so is
// a Disconnect click: neither leaves a person wondering whether anything happened.
TEST_F(WindowTest, ScreenReadersHearASendNoReplyAnswersAndADisconnect) {
    window.show();
    Heard heard(window);
    LocalServer server([](int client) { ReadUntilClosed(client); });
    const std::string where = "127.0.0.1:" + std::to_string(server.Port());
    ConnectTo(server);
    Send(QStringLiteral("hello"));
    const auto said = [&heard](const std::string& words) {
        return std::find(heard.said.begin(), heard.said.end(), words) != heard.said.end();
    };
    EXPECT_TRUE(RunUntil([&] { return said("Sent 5 bytes to " + where); }));
    Click(window.ConnectButton);
    EXPECT_TRUE(RunUntil([&] { return said("Disconnected from " + where); }));
}

// As hexdump -C lays them out, but for a short last line, whose text follows its bytes with no
// run of blanks between them.
TEST(HexDump, LaysTheBytesOutAsHexdumpDoes) {
    const std::vector<std::pair<std::string, QString>> cases = {
        {"", ""},
        {"0123456789abcdef",
         "00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n"
         "00000010 (16 bytes)"},
        {"0123456789abcdefg",
         "00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n"
         "00000010  67  |g|\n"
         "00000011 (17 bytes)"},
        {std::string("\x00\xff\x7f ~", 5),
         "00000000  00 ff 7f 20 7e  |... ~|\n"
         "00000005 (5 bytes)"},
        {"x", "00000000  78  |x|\n00000001 (1 byte)"},
        {"0123456789",
         "00000000  30 31 32 33 34 35 36 37  38 39  |0123456789|\n0000000a (10 bytes)"},
    };
    for (const auto& [bytes, dump] : cases) {
        EXPECT_EQ(HexDump(bytes), dump) << Hex(bytes);
    }
}

// The bytes of the latest block as they came off the socket, whichever view is chosen when it
// comes: a NUL shows, bytes that are not UTF-8 show each, and a character split between two
// blocks shows its bytes where they arrived. The program's own notices stay text.
// Received lines stay as they came, however long: the box scrolls sideways rather than wrap them,
// as a notice alone is wrapped.
TEST_F(WindowTest, ReceivedLinesAreNeverWrapped) {
    const std::string sLong(400, 'x');
    LocalServer server([&](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, sLong + "\r\n");
        ReadUntilClosed(client);
    });
    ConnectTo(server);
    Send(QStringLiteral("go"));
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith(QStringLiteral("xxxx")); }));
    QApplication::processEvents();
    EXPECT_GT(window.ResultTextBox->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(window.ResultTextBox->document()->documentLayout()->documentSize().height(),
              window.ResultTextBox->document()->blockCount());
    Click(window.ConnectButton);
}

TEST_F(WindowTest, ShowsTheBytesOfTheLatestBlockInHex) {
    LocalServer server([](int client) {
        WriteAll(client, std::string("before\0NUL\0after", 16));
        ReadAtLeast(client, 1);
        WriteAll(client, "\xC3");
        ReadAtLeast(client, 1);
        WriteAll(client, "\xA9\xFF\xFE");
        ReadAtLeast(client, 1);
    });
    ConnectTo(server);
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith(QStringLiteral("before")); }));
    window.ShowAsHexAction->trigger();
    EXPECT_EQ(Result(),
              "00000000  62 65 66 6f 72 65 00 4e  55 4c 00 61 66 74 65 72  |before.NUL.after|\n"
              "00000010 (16 bytes)\n");
    EXPECT_EQ(window.ResultTextBox->accessibleDescription(),
              "The latest block received, as bytes in hex, 16 to a line");

    Send(QStringLiteral("1"));
    EXPECT_EQ(Result(), "Sending 1 byte\u2026");
    const QString first = "00000000  c3  |.|\n00000001 (1 byte)\n";
    EXPECT_EQ(ResultOnceShown(first), first);
    Send(QStringLiteral("2"));
    const QString second = "00000000  a9 ff fe  |...|\n00000003 (3 bytes)\n";
    EXPECT_EQ(ResultOnceShown(second), second);

    window.ShowAsHexAction->trigger();  // back to the text: the character whole, with the second
    EXPECT_EQ(Result(), QString::fromUtf16(u"\u00E9\uFFFD\uFFFD\n"));
    window.ShowAsHexAction->trigger();
    Send(QStringLiteral("3"));  // the service closes, having taken it
    const QString closed =
        QStringLiteral("Connection closed by 127.0.0.1:%1\nAll 1 byte sent").arg(server.Port());
    EXPECT_EQ(ResultOnceShown(closed), closed);
    window.ShowAsHexAction->trigger();
    EXPECT_EQ(Result(), closed);
}

// The dump ends with its own line break: a notice under it stands on a line of its own, on
// screen and in a copy.
TEST_F(WindowTest, InTheHexViewANoticeStandsUnderTheDump) {
    LocalServer server([](int client) { WriteAll(client, "hello world"); });
    window.ShowAsHexAction->trigger();
    ClickConnect(server);
    const QString expected = HexDump("hello world") +
                             "\nConnection closed by 127.0.0.1:" + QString::number(server.Port());
    EXPECT_EQ(ResultOnceShown(expected), expected);
}

TEST_F(WindowTest, ARemoteCloseBringsBackConnectAndTheNextClickConnectsAgain) {
    std::atomic<int> accepted = 0;
    LocalServer server([&](int) { ++accepted; });
    ConnectTo(server);
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
    EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
    Click(window.ConnectButton);
    EXPECT_EQ(Caption(window.ConnectButton), "Disconnect");
    ASSERT_TRUE(RunUntil([&] { return accepted == 2; }));
}

// Host names are answered here, never by a query that leaves the machine: "service.test" is
// this machine, and every other name is unknown.
HostResolver::Result LocalLookup(const std::string& host, int port) {
    if (host == "service.test") return {{LocalAddress(port)}};
    return {{}, EAI_NONAME};
}

// The host shows once, as the socket was given it, told apart from the port: in brackets only
// when it is an IPv6 literal.
TEST(WindowFailures, AFailedConnectionSaysWhereAndWhy) {
    MainWindow window(LocalLookup);
    window.show();
    Heard heard(window);
    const QString port = QString::number(RefusingPort());
    const std::vector<std::pair<QString, QString>> cases = {
        {"127.0.0.1", "127.0.0.1:" + port + "\nConnection refused"},
        {"::1", "[::1]:" + port + "\nConnection refused"},
        {"[::1]", "[::1]:" + port + "\nConnection refused"},
        {"nowhere.test", "nowhere.test:" + port + "\nName or service not known"},
        {"127.0.0.1:4321", "127.0.0.1:4321:" + port + "\nName or service not known"},
    };
    for (const auto& [host, notice] : cases) {
        window.RemoteHostIPTextBox->setText(host);
        window.RemotePortTextBox->setText(port);
        const std::size_t iHeardBefore = heard.said.size();
        WindowFixture::Click(window.ConnectButton);
        EXPECT_EQ(WindowFixture::Caption(window.ConnectButton), "Disconnect");
        ASSERT_TRUE(::RunUntil(window.conversation().Loop(), [&] {
            return window.conversation().CurrentPhase() == Conversation::Phase::kIdle;
        }));
        ::RunUntil(window.conversation().Loop(),
                   [&] { return window.ResultTextBox->toPlainText() != ""; });
        EXPECT_EQ(window.ResultTextBox->toPlainText(), "Could not connect to " + notice)
            << host.toStdString();
        EXPECT_EQ(WindowFixture::Caption(window.ConnectButton), "Connect");
        // Heard alone: the progress it replaced, gathered with it, is not heard after it.
        ::RunUntil(window.conversation().Loop(), [&] {
            return heard.said.size() > iHeardBefore &&
                   heard.said.back().starts_with("Could not connect");
        });
        ASSERT_FALSE(heard.said.empty());
        EXPECT_EQ(heard.said.back(),
                  words::OneLine(("Could not connect to " + notice).toStdString()))
            << host.toStdString();
    }
}

// A port number typed into the host box, or any other number the resolver would read as an
// address nobody meant, is refused before anything is looked up or connected; an address is read
// as batch mode reads it, and the spaces around the host go as they do around the port.
TEST(WindowHostBox, GoesWhereTheUserMeant) {
    std::vector<std::string> looked;
    MainWindow window([&looked](const std::string& host, int port) {
        looked.push_back(host);
        return LocalLookup(host, port);
    });
    // A pasted NUL would have the resolver read "127.1" alone; the notice writes control
    // characters as escapes.
    const QString withNul = QStringLiteral("127.1") + QChar(u'\0') + QStringLiteral("x");
    const std::vector<std::pair<QString, QString>> refused = {
        {"6390", "6390"},
        {"127.1", "127.1"},
        {"0x7f.1", "0x7f.1"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"0x7F000001", "0x7F000001"},
        {"1..2.3", "1..2.3"},
        {"256.0.0.1", "256.0.0.1"},
        {"127.0.0.1.", "127.0.0.1."},
        {withNul, "127.1\\0x"},
        {"a\x01"
         "b",
         "a\\x01b"},
    };
    for (const auto& [host, shown] : refused) {
        window.RemoteHostIPTextBox->setText(host);
        window.RemotePortTextBox->setText(QStringLiteral("80"));
        WindowFixture::Click(window.ConnectButton);
        EXPECT_EQ(window.ResultTextBox->toPlainText(),
                  "\"" + shown +
                      "\" is not a host name or address.\nEnter a name, IPv6, or n.n.n.n (0-255).");
        EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle)
            << host.toStdString();
        EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
    }
    EXPECT_EQ(looked, std::vector<std::string>{});

    LocalServer server([](int client) { ReadUntilClosed(client); });
    for (const auto& [typed, given] : std::vector<std::pair<QString, std::string>>{
             {"127.000.000.001", "127.0.0.1"}, {" service.test\t", "service.test"}}) {
        window.RemoteHostIPTextBox->setText(typed);
        window.RemotePortTextBox->setText(QString::number(server.Port()));
        WindowFixture::Click(window.ConnectButton);
        EXPECT_EQ(window.conversation().Where().toStdString(),
                  given + ":" + std::to_string(server.Port()));
        EXPECT_TRUE(::RunUntil(window.conversation().Loop(), [&] {
            return window.conversation().CurrentPhase() == Conversation::Phase::kConnected;
        }));
        WindowFixture::Click(window.ConnectButton);
    }
    EXPECT_EQ(looked, std::vector<std::string>{"service.test"});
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
        EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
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
        EXPECT_TRUE(RunUntil([&] {
            return window.conversation().CurrentPhase() == Conversation::Phase::kConnected;
        }));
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
    EXPECT_EQ(Result(), "Sending 0 bytes\u2026");  // emptied by Send, as any text is
    EXPECT_EQ(ResultOnceShown("Sent 0 bytes to " + where), "Sent 0 bytes to " + where);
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

// The received text can be read, selected and copied from the keyboard, never changed.
TEST_F(KeyboardTest, TheResultBoxCanBeCopiedButNotTypedInto) {
    window.ResultTextBox->setFocus();
    Click(window.SendToRemoteButton);  // the notice, with a connection to nobody
    window.ResultTextBox->setFocus();
    const QString shown = Result();
    QTest::keyClicks(window.ResultTextBox, QStringLiteral("typed"));
    QTest::keyClick(window.ResultTextBox, Qt::Key_Backspace);
    QTest::keyClick(window.ResultTextBox, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Result(), shown);
    QTest::keyClick(window.ResultTextBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.ResultTextBox, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    EXPECT_EQ(window.ResultTextBox->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

// A block of many lines in hex shows, and copies, line for line as hexdump -C lays it out.
TEST_F(KeyboardTest, TheHexViewCopiesWhatItShows) {
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>(i * 7);
    LocalServer server([&bytes](int client) {
        WriteAll(client, bytes);
        ReadUntilClosed(client);
    });
    window.ShowAsHexAction->trigger();
    ConnectTo(server);
    const QString dump = HexDump(bytes) + QLatin1Char('\n');
    ASSERT_EQ(ResultOnceShown(dump), dump);
    window.ResultTextBox->setFocus();
    QTest::keyClick(window.ResultTextBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.ResultTextBox, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dump);
    Click(window.ConnectButton);
}

// The parts of the result box's text drawn in a colour other than the box's own.
QStringList Coloured(const QPlainTextEdit* box) {
    QStringList coloured;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.foreground().color() != box->palette().color(QPalette::Text)) {
                coloured << block.text().mid(range.start, range.length);
            }
        }
    }
    return coloured;
}

// Control bytes show as the escapes the text box reads, set apart by colour, where no font
// would draw them and a NUL would end what screen readers get; copying gives the escapes. A
// backslash the service sent is its own text. The hex view shows the bytes themselves.
TEST_F(KeyboardTest, ControlCharactersShowAsColouredEscapes) {
    struct Case {
        std::string reply;
        QString shown;
        QStringList coloured;
    };
    const std::vector<Case> cases = {
        {std::string("AB\0\x01\xffZ", 6),
         QString::fromUtf16(u"AB\\0\\x01\uFFFDZ\n"),
         {"\\0", "\\x01"}},
        {"\x1b[1mbold\x1b[0m\r\n", "\\x1B[1mbold\\x1B[0m\n", {"\\x1B", "\\x1B"}},
        {std::string("\0"
                     "7",
                     2),
         "\\x007\n",
         {"\\x00"}},
        {"tab\tdel\x7f", "tab\tdel\\x7F\n", {"\\x7F"}},
        {"\\x01 as typed", "\\x01 as typed\n", {}},
    };
    for (const auto& [reply, shown, coloured] : cases) {
        LocalServer server([sent = reply](int client) {
            WriteAll(client, sent);
            ReadUntilClosed(client);
        });
        ConnectTo(server);
        EXPECT_EQ(ResultOnceShown(shown), shown) << Hex(reply);
        EXPECT_EQ(Coloured(window.ResultTextBox), coloured) << Hex(reply);
        QAccessibleTextInterface* const read =
            QAccessible::queryAccessibleInterface(window.ResultTextBox)->textInterface();
        EXPECT_EQ(read->text(0, read->characterCount()), shown) << Hex(reply);
        window.ResultTextBox->setFocus();
        QTest::keyClick(window.ResultTextBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.ResultTextBox, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), shown) << Hex(reply);
        Click(window.ConnectButton);
    }
    LocalServer server([](int client) {
        WriteAll(client, std::string("\0\x1b", 2));
        ReadUntilClosed(client);
    });
    window.ShowAsHexAction->trigger();
    ConnectTo(server);
    const QString dump = HexDump(std::string("\0\x1b", 2)) + QLatin1Char('\n');
    EXPECT_EQ(ResultOnceShown(dump), dump);
    EXPECT_EQ(Coloured(window.ResultTextBox), QStringList());
    Click(window.ConnectButton);
}

// Ctrl+Shift+H switches the view from any control, and types nothing into a text box.
TEST_F(KeyboardTest, CtrlShiftHSwitchesTheViewFromAnywhere) {
    for (QWidget* control : std::vector<QWidget*>{window.TransmitTextBox, window.RemotePortTextBox,
                                                  window.ResultTextBox, window.ConnectButton}) {
        control->setFocus();
        const bool before = window.ShowAsHexAction->isChecked();
        QTest::keyClick(control, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_NE(window.ShowAsHexAction->isChecked(), before)
            << control->objectName().toStdString();
    }
    EXPECT_EQ(window.TransmitTextBox->text(), "");
    EXPECT_EQ(window.RemotePortTextBox->text(), "4321");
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
    ASSERT_TRUE(RunUntil(
        [&] { return window.conversation().CurrentPhase() == Conversation::Phase::kConnected; }));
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
    // Each box is labelled by its own name alone: the label that carries both the host's and the
    // port's captions labels neither box.
    const std::vector<std::pair<QWidget*, QString>> labels = {
        {window.RemoteHostIPTextBox, ""},
        {window.RemotePortTextBox, ""},
        {window.TransmitTextBox, "Text to send"},
        {window.ResultTextBox, "Result"},
    };
    for (const auto& [box, label] : labels) {
        QStringList labelledBy;
        for (const auto& [other, relation] :
             QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label)) {
            labelledBy << other->text(QAccessible::Name);
        }
        EXPECT_EQ(labelledBy.join(QLatin1Char('|')), label) << box->objectName().toStdString();
    }
}

// Never so narrow that Send covers the check box, yet narrower than the host and port boxes.
TEST_F(WindowTest, HasAMinimumSizeThatKeepsTheSendRowApart) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(40, 40);
    RunFor(window.conversation().Loop(), 50ms);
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

// The transcript: what it records and when, its bound, and how the transcript view shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/support/test_path.h"
#include "tests/window_fixture.h"
#include "ui/hex_dump.h"
#include "ui/result_box.h"
#include "ui/transcript.h"
#include "ui/transcript_saving.h"
#include "ui/transcript_view.h"

namespace {

using namespace std::chrono_literals;

// A window of its own for each case of a table.
struct Window : WindowFixture {
    void TestBody() override {}
};

// The transcript as shown, with the time that begins each heading replaced by "@T" at its end:
// the times are the machine's local time, which the tests do not depend on, beyond their form.
QString WithoutTimes(QString shown) {
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));  // as the box copies it
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  (.*)$"),
                                         QRegularExpression::MultilineOption);
    return shown.replace(time, QStringLiteral("\\1 @T"));
}

struct ConversationCase {
    const char* name;
    std::function<void(int client, std::shared_future<void> sent)> service;
    bool refused;  // connect to a port where nothing listens
    QString text;  // the transcript in the text view, %1 standing for host:port
    QString hex;   // and in the hex view, %2 on standing for the dumps of the blocks in order
    std::vector<std::string> blocks;
};

// Entries are recorded as they happen, in order, whichever view is shown: the connection begun,
// sends, blocks and the connection's notices; the hex toggle changes only how content shows.
TEST(Transcript, RecordsTheConversationInOrder) {
    const QString begun = QStringLiteral("\u2500\u2500 Connecting to %1 \u2500\u2500 @T\n");
    const std::vector<ConversationCase> cases = {
        {"two blocks, a send, a close",
         [](int client, std::shared_future<void> sent) {
             WriteAll(client, "first\r\n");
             sent.wait();
             ReadAtLeast(client, 2);
             WriteAll(client, "second");
         },
         false,
         begun + "Connected to %1 @T\n\u2190 received 7 bytes @T\nfirst\n"
                 "\u2192 sent 2 bytes @T\ngo\n\u2190 received 6 bytes @T\nsecond\n"
                 "Connection closed by %1 @T\n",
         begun + "Connected to %1 @T\n\u2190 received 7 bytes @T\n%2\n"
                 "\u2192 sent 2 bytes @T\n%3\n\u2190 received 6 bytes @T\n%4\n"
                 "Connection closed by %1 @T\n",
         {"first\r\n", "go", "second"}},
        {"a reset",
         [](int client, std::shared_future<void>) {
             WriteAll(client, "bye");
             ResetOnClose(client);
         },
         false,
         begun + "Connected to %1 @T\n\u2190 received 3 bytes @T\nbye\n"
                 "Connection to %1 lost. Connection reset by peer @T\n",
         begun + "Connected to %1 @T\n\u2190 received 3 bytes @T\n%2\n"
                 "Connection to %1 lost. Connection reset by peer @T\n",
         {"bye"}},
        {"a refused connect",
         nullptr,
         true,
         begun + "Could not connect to %1. Connection refused @T\n",
         begun + "Could not connect to %1. Connection refused @T\n",
         {}},
    };
    for (const ConversationCase& test : cases) {
        for (const bool bHex : {false, true}) {
            Window fixture;
            MainWindow& window = fixture.window;
            window.ShowTranscriptAction->trigger();
            window.ShowAsHexAction->setChecked(bHex);
            std::promise<void> sent;
            const std::shared_future<void> whenSent = sent.get_future().share();
            std::unique_ptr<LocalServer> server;
            int port = RefusingPort();
            if (!test.refused) {
                server = std::make_unique<LocalServer>(
                    [&](int client) { test.service(client, whenSent); });
                port = server->Port();
            }
            window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
            window.RemotePortTextBox->setText(QString::number(port));
            WindowFixture::Click(window.ConnectButton);
            if (test.name == std::string("two blocks, a send, a close")) {
                ASSERT_TRUE(fixture.RunUntil([&] { return fixture.Result().contains("first"); }));
                fixture.Send(QStringLiteral("go"));
                sent.set_value();
            }
            ASSERT_TRUE(fixture.RunUntil([&] { return !fixture.Connected(); })) << test.name;
            const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
            QString expected = (bHex ? test.hex : test.text).arg(where);
            for (const std::string& block : test.blocks)
                if (bHex) expected = expected.arg(HexDump(block));
            fixture.RunUntil([&] { return WithoutTimes(fixture.Result()) == expected; });
            EXPECT_EQ(WithoutTimes(fixture.Result()), expected)
                << test.name << (bHex ? " (hex)" : "");
            // The time begins each heading: the local time of day, to the millisecond.
            EXPECT_TRUE(QRegularExpression(
                            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  \u2500\u2500 "))
                            .match(fixture.Result())
                            .hasMatch());
            if (server) server->Stop();
        }
    }
}

// Switching views loses nothing: the latest-block view shows what it always would have.
TEST(Transcript, SwitchingViewsKeepsTheLatestBlockView) {
    Window fixture;
    LocalServer server([](int client) {
        WriteAll(client, "one\r\n");
        ReadUntilClosed(client);
    });
    fixture.ConnectTo(server);
    ASSERT_EQ(fixture.ResultOnceShown("one\n"), "one\n");
    fixture.window.ShowTranscriptAction->trigger();
    EXPECT_TRUE(WithoutTimes(fixture.Result()).endsWith("\u2190 received 5 bytes @T\none\n"))
        << fixture.Result().toStdString();
    EXPECT_EQ(fixture.window.ResultTextBox->accessibleDescription(),
              "Transcript: the conversation since the window opened, as text");
    fixture.window.ShowTranscriptAction->trigger();
    EXPECT_EQ(fixture.Result(), "one\n");
    WindowFixture::Click(fixture.window.ConnectButton);
}

const auto kNoon = Transcript::Clock::time_point(std::chrono::hours(12 * 24 * 365));

// The bound counts every entry, its heading and a notice's words too, so that neither empty
// sends nor long notices can grow the record without limit; the first line says what went.
TEST(Transcript, KeepsTheMostRecentEntriesWithinTheBound) {
    Transcript transcript(Transcript::kDefaultLimit, [] { return kNoon; });
    for (int send = 0; send < 20000; ++send)
        transcript.Sent("", 0);
    const std::size_t iMostEntries = Transcript::kDefaultLimit / Transcript::kEntryCost;
    EXPECT_EQ(transcript.EndNumber() - transcript.FirstNumber(), iMostEntries);
    EXPECT_EQ(transcript.DroppedEntries(), 20000 - iMostEntries);
    const std::u16string sLongHost(32767, u'h');
    for (int notice = 0; notice < 300; ++notice)
        transcript.Notice(u"No connected to " + sLongHost);
    EXPECT_LE((transcript.EndNumber() - transcript.FirstNumber()) * (sLongHost.size() + 16),
              Transcript::kDefaultLimit);

    Transcript small(3 * Transcript::kEntryCost + 10, [] { return kNoon; });
    small.Notice(u"Connected");       // 64 + 9
    small.Sent("abcd", 4);            // 64 + 4
    small.Received("efgh", u"efgh");  // 64 + 4: 209 of 202, so the notice goes
    EXPECT_EQ(small.FirstNumber(), 1u);
    small.Received("ijklmn", u"ijklmn");  // the send goes
    EXPECT_EQ(small.DroppedEntries(), 2u);
    EXPECT_EQ(small.DroppedBytes(), 4u);
    ResultBox box(nullptr);
    TranscriptView view(&box, small);
    view.Show(false);
    EXPECT_TRUE(WithoutTimes(box.toPlainText())
                    .startsWith("(2 earlier entries, 4 bytes, dropped)\n\u2190 received 4 bytes"))
        << box.toPlainText().toStdString();

    // An entry larger than the whole bound keeps its first bytes and says so.
    small.Sent(std::string(500, 'z'), 500);
    view.Update();
    EXPECT_EQ(WithoutTimes(box.toPlainText()),
              "(4 earlier entries, 14 bytes, dropped)\n\u2192 sent 500 bytes (the first 138 kept) "
              "@T\n" +
                  QString(138, QLatin1Char('z')) + "\n");
    small.Clear();
    view.Update();
    EXPECT_EQ(box.toPlainText(), "");
}

// Everything the box shows, as a copy of it gives it.
QString Copied(ResultBox& box) {
    box.selectAll();
    box.copy();
    return QGuiApplication::clipboard()->text();
}

// A selection made in the view, Select All's included, stays as it was made while entries are
// added after it.
TEST(TranscriptView, ASelectionStaysWhereItWasMade) {
    Transcript transcript(4000, [] { return kNoon; });
    ResultBox box(nullptr);
    TranscriptView view(&box, transcript);
    transcript.Connecting(u"127.0.0.1:8008");
    view.Show(false);
    box.selectAll();
    const QString sSelected = box.textCursor().selectedText();
    transcript.Received("later", u"later");
    view.Update();
    EXPECT_EQ(box.textCursor().selectedText(), sSelected);
    EXPECT_TRUE(box.toPlainText().endsWith(QStringLiteral("later\n")));
}

// The view adds what is new and takes what was dropped, rather than laying everything out again:
// it shows, and copies, exactly what a view shown afresh does, however entries come and go.
TEST(TranscriptView, ShowsWhatAFreshViewShowsAsEntriesComeAndGo) {
    for (const bool bHex : {false, true}) {
        Transcript transcript(4000, [] { return kNoon; });
        ResultBox updated(nullptr);
        ResultBox fresh(nullptr);
        TranscriptView view(&updated, transcript);
        TranscriptView freshView(&fresh, transcript);
        view.Show(bHex);
        for (int step = 0; step < 120; ++step) {
            switch (step % 6) {
                case 0:
                    transcript.Connecting(u"127.0.0.1:8008");
                    break;
                case 1:
                    transcript.Sent(std::string(static_cast<std::size_t>(step * 7), 's'),
                                    static_cast<std::size_t>(step * 7));
                    break;
                case 2: {
                    // A line longer than a piece, with control characters in it.
                    const auto iLength = static_cast<std::size_t>(1500 + step);
                    transcript.Received(std::string(iLength, 'r') + "\x01\r\n",
                                        std::u16string(iLength, u'r') + u"\x01\r\n");
                    break;
                }
                case 3:
                    transcript.Notice(u"Connection closed by 127.0.0.1:8008\nAll 5 bytes sent");
                    break;
                case 4:
                    transcript.NotSent(9);
                    break;
                case 5:
                    if (step == 59) transcript.LastBlockEndsWith(u"\uFFFD");
                    if (step == 89) transcript.Clear();
                    break;
            }
            view.Update();
            freshView.Show(bHex);
            ASSERT_EQ(updated.toPlainText(), fresh.toPlainText()) << step << (bHex ? " hex" : "");
            ASSERT_EQ(Copied(updated), Copied(fresh)) << step;
        }
        EXPECT_GT(transcript.DroppedEntries(), 0u);
    }
}

// A line too long to lay out at once shows in pieces, and copies as the one line it is.
TEST(ResultBox, ShowsALongLineInPiecesAndCopiesItWhole) {
    ResultBox box(nullptr);
    std::u16string line;
    for (int i = 0; i < 5000; ++i)
        line += static_cast<char16_t>(u'a' + i % 26);
    line += u"\U0001F600";  // never cut in two
    BoxText shown;
    shown.AddReceived(line + u"\r\nnext");
    shown.AddLastLine(u"Connection closed");
    box.Show(shown);
    EXPECT_EQ(box.document()->blockCount(), 5 + 2);
    EXPECT_EQ(Copied(box), QString::fromStdU16String(line) + "\nnext\nConnection closed");
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length(), BoxText::kPiece + 1);
}

}  // namespace

namespace {

struct TranscriptByKeys : WindowFixture {
    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Press(window.TransmitTextBox, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static void Press(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        control->setFocus();
        QTest::keyClick(control, key, modifiers);
    }
    void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void ConnectByKeys(const QString& host, int port) {
        Type(window.RemoteHostIPTextBox, host);
        Type(window.RemotePortTextBox, QString::number(port));
        Press(window.RemotePortTextBox, Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(RunUntil([&] { return Connected(); }));
    }
    QString Shown() { return WithoutTimes(Result()); }
};

// One request a connection, as HTTP/1.0 goes: every exchange stays in the transcript, each
// under the rule of its connection, a Disconnect click is recorded, and Clear Transcript in the
// result box's menu empties it.
TEST_F(TranscriptByKeys, LastsForTheWindowsLife) {
    LocalServer server([](int client) {
        const std::string request = ReadAtLeast(client, 3);
        WriteAll(client, "HTTP/1.0 200 OK\r\n\r\n" + request);
    });
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    const QString exchange =
        QStringLiteral(
            "\u2500\u2500 Connecting to %1 \u2500\u2500 @T\nConnected to %1 @T\n"
            "\u2192 sent 3 bytes @T\nGET\n\u2190 received 22 bytes @T\nHTTP/1.0 200 OK\n\nGET\n"
            "Connection closed by %1 @T\n")
            .arg(where);
    for (int request = 0; request < 2; ++request) {
        ConnectByKeys(QStringLiteral("127.0.0.1"), server.Port());
        Type(window.TransmitTextBox, QStringLiteral("GET"));
        Press(window.TransmitTextBox, Qt::Key_Return);
        ASSERT_TRUE(RunUntil([&] { return !Connected(); }));
    }
    ConnectByKeys(QStringLiteral("127.0.0.1"), server.Port());
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }));
    const QString expected = exchange + exchange +
                             QStringLiteral(
                                 "\u2500\u2500 Connecting to %1 \u2500\u2500 @T\n"
                                 "Connected to %1 @T\nDisconnected from %1 @T\n")
                                 .arg(where);
    EXPECT_TRUE(RunUntil([&] { return Shown() == expected; })) << Result().toStdString();

    QTimer::singleShot(100ms, [] {
        if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_I);
    });
    Press(window.ResultTextBox, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(RunUntil([&] { return Result().isEmpty(); })) << Result().toStdString();
}

// Save Transcript… (Ctrl+S from anywhere, and the result box's menu) writes what the transcript
// view shows, its times and escapes included, as UTF-8 text, in the file named in the dialog; the
// result box has the focus again after. A file that cannot be written is said, with why.
TEST_F(TranscriptByKeys, SavesWhatTheTranscriptShows) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "caf\xc3\xa9 \x01\r\n");
        ReadUntilClosed(client);
    });
    ConnectByKeys(QStringLiteral("127.0.0.1"), server.Port());
    Type(window.TransmitTextBox, QStringLiteral("x"));
    Press(window.TransmitTextBox, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Result().contains(QStringLiteral("caf\u00e9")); }));
    const auto saveAs = [&](const std::string& sPath) {
        const auto bTyped = OnceAFileDialogShows(sPath);
        Press(window.TransmitTextBox, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(*bTyped) << "no file dialog opened";
    };
    const std::string sPath = TestPath("the transcript.txt");
    saveAs(sPath);
    const QString sShown = Copied(*window.ResultTextBox);
    QFile saved(QString::fromStdString(sPath));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), sShown);
    EXPECT_TRUE(sShown.contains(QStringLiteral("caf\u00e9 \\x01"))) << sShown.toStdString();
    EXPECT_TRUE(RunUntil([&] { return QApplication::focusWidget() == window.ResultTextBox; }));

    QString sWarning;
    const auto bWarned =
        OnceShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                  [&sWarning](QWidget* box) {
                      sWarning = qobject_cast<QMessageBox*>(box)->text();
                      QTest::keyClick(box, Qt::Key_Return);
                  });
    // A file that cannot be written, as the dialog would hand it over: Qt's dialog itself refuses
    // a folder it finds cannot be written to.
    const TranscriptSaving saving{.window = window, .focusBack = *window.ResultTextBox, .say = {}};
    saving.SaveTo(QStringLiteral("/proc/kelvaro-transcript.txt"), Transcript(), false);
    EXPECT_TRUE(RunUntil([&] { return *bWarned; }));
    EXPECT_TRUE(sWarning.startsWith(
        QStringLiteral("The transcript could not be saved in kelvaro-transcript.txt\n")))
        << sWarning.toStdString();
    EXPECT_TRUE(RunUntil([&] { return QApplication::focusWidget() == window.ResultTextBox; }));
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(RunUntil([&] { return !Connected(); }));
}

// A send is recorded as its first byte goes out: one made while the connection is still being
// made comes after it, and one the connection never took is recorded as not sent.
TEST_F(TranscriptByKeys, RecordsASendWhenItGoesOut) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 5);
        WriteAll(client, "ok");
        ReadUntilClosed(client);
    });
    auto answer = std::make_shared<std::promise<void>>();
    AnswerNames([gate = answer->get_future().share()](const std::string& sHost, int iPort) {
        if (sHost == "never.test") return HostResolver::Result{{}, EAI_AGAIN};
        gate.wait();
        return HostResolver::Result{{LocalAddress(iPort)}};
    });
    Type(window.RemoteHostIPTextBox, QStringLiteral("slow.test"));
    Type(window.RemotePortTextBox, QString::number(server.Port()));
    Press(window.RemotePortTextBox, Qt::Key_Return);
    // The latest-block view says when the send has been made.
    const auto sendAndWait = [this] {
        Press(window.TransmitTextBox, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        Press(window.TransmitTextBox, Qt::Key_Return);
        const bool bSending = RunUntil([&] { return Result() == "Sending 5 bytes\u2026"; });
        Press(window.TransmitTextBox, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        return bSending;
    };
    Type(window.TransmitTextBox, QStringLiteral("hello"));
    ASSERT_TRUE(sendAndWait());
    answer->set_value();
    const QString where = QStringLiteral("slow.test:%1").arg(server.Port());
    const QString expected =
        QStringLiteral(
            "\u2500\u2500 Connecting to %1 \u2500\u2500 @T\nConnected to %1 @T\n"
            "\u2192 sent 5 bytes @T\nhello\n\u2190 received 2 bytes @T\nok\n")
            .arg(where);
    EXPECT_TRUE(RunUntil([&] { return Shown() == expected; })) << Result().toStdString();
    Press(window.ConnectButton, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }));

    // A lookup that is held back until Disconnect.
    std::promise<void> disconnected;
    AnswerNames([held = disconnected.get_future().share()](const std::string&, int) {
        held.wait();
        return HostResolver::Result{{}, EAI_AGAIN};
    });
    Type(window.RemoteHostIPTextBox, QStringLiteral("held.test"));
    Type(window.RemotePortTextBox, QStringLiteral("80"));
    Press(window.RemotePortTextBox, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return Connected(); }));
    ASSERT_TRUE(sendAndWait());
    Press(window.TransmitTextBox, Qt::Key_D, Qt::AltModifier);
    const bool bDisconnected = RunUntil([&] { return !Connected(); });
    disconnected.set_value();
    ASSERT_TRUE(bDisconnected);
    const QString notSent = QStringLiteral(
        "\u2500\u2500 Connecting to held.test:80 \u2500\u2500 @T\n\u2192 not sent 5 bytes @T\n"
        "Disconnected from held.test:80 @T\n");
    EXPECT_TRUE(RunUntil([&] { return Shown().endsWith(notSent); })) << Shown().toStdString();
}

}  // namespace

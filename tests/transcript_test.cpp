#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/window_fixture.h"
#include "ui/hex_dump.h"
#include "ui/transcript.h"
#include "ui/transcript_text.h"

namespace {

using namespace std::chrono_literals;

// A window of its own for each case of a table.
struct Window : WindowFixture {
    void TestBody() override {}
};

// The transcript as shown, with each entry's time replaced by "T": the times are the machine's
// local time, which the tests do not depend on, beyond their form.
QString WithoutTimes(QString shown) {
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));  // as the box copies it
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "),
                                         QRegularExpression::MultilineOption);
    return shown.replace(time, QStringLiteral("T "));
}

struct ConversationCase {
    const char* name;
    std::function<void(int client, std::shared_future<void> sent)> service;
    bool refused;  // connect to a port where nothing listens
    QString text;  // the transcript in the text view, %1 standing for host:port
    QString hex;   // and in the hex view, %2 on standing for the dumps of the blocks in order
    std::vector<std::string> blocks;
};

// Entries are recorded as they happen, in order, whichever view is shown: sends, blocks and the
// notices of the connection; the hex toggle changes only how content shows.
TEST(Transcript, RecordsTheConversationInOrder) {
    const std::vector<ConversationCase> cases = {
        {"two blocks, a send, a close",
         [](int client, std::shared_future<void> sent) {
             WriteAll(client, "first\r\n");
             sent.wait();
             ReadAtLeast(client, 2);
             WriteAll(client, "second");
         },
         false,
         "T Connecting to %1\u2026\nT Connected to %1\nT \u2190 received 7 bytes\nfirst\n\n"
         "T \u2192 sent 2 bytes\ngo\nT \u2190 received 6 bytes\nsecond\n"
         "T Connection closed by %1\n",
         "T Connecting to %1\u2026\nT Connected to %1\nT \u2190 received 7 bytes\n%2\n"
         "T \u2192 sent 2 bytes\n%3\nT \u2190 received 6 bytes\n%4\nT Connection closed by %1\n",
         {"first\r\n", "go", "second"}},
        {"a reset",
         [](int client, std::shared_future<void>) {
             WriteAll(client, "bye");
             ResetOnClose(client);
         },
         false,
         "T Connecting to %1\u2026\nT Connected to %1\nT \u2190 received 3 bytes\nbye\n"
         "T Connection to %1 lost. Connection reset by peer\n",
         "T Connecting to %1\u2026\nT Connected to %1\nT \u2190 received 3 bytes\n%2\n"
         "T Connection to %1 lost. Connection reset by peer\n",
         {"bye"}},
        {"a refused connect",
         nullptr,
         true,
         "T Connecting to %1\u2026\nT Could not connect to %1. Connection refused\n",
         "T Connecting to %1\u2026\nT Could not connect to %1. Connection refused\n",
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
            if (!bHex) {
                // The time is the local time of day, to the millisecond.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "))
                                .match(fixture.Result())
                                .hasMatch());
            }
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
    ASSERT_EQ(fixture.ResultOnceShown("one\n\n"), "one\n\n");
    fixture.window.ShowTranscriptAction->trigger();
    EXPECT_TRUE(WithoutTimes(fixture.Result()).endsWith("T \u2190 received 5 bytes\none\n\n"))
        << fixture.Result().toStdString();
    EXPECT_EQ(fixture.window.ResultTextBox->accessibleDescription(),
              "Transcript: the conversation since Connect, as text");
    fixture.window.ShowTranscriptAction->trigger();
    EXPECT_EQ(fixture.Result(), "one\n\n");
    WindowFixture::Click(fixture.window.ConnectButton);
}

// The bound: the most recent bytes of content are kept, and the first line says what went.
TEST(Transcript, KeepsTheMostRecentBytesAndSaysWhatWasDropped) {
    const auto noon = Transcript::Clock::time_point(std::chrono::hours(12 * 24 * 365));
    Transcript transcript(10, [&] { return noon; });
    transcript.Notice(u"Connected to x:1");
    transcript.Sent("abcd");
    transcript.Received("efgh", u"efgh");
    EXPECT_EQ(transcript.Entries().size(), 3u);
    transcript.Received("ijklmn", u"ijklmn");  // 14 bytes: the notice and the send go
    EXPECT_EQ(transcript.Entries().size(), 2u);
    EXPECT_EQ(transcript.DroppedEntries(), 2u);
    EXPECT_EQ(transcript.DroppedBytes(), 4u);
    EXPECT_TRUE(
        WithoutTimes(TranscriptForTheBox(transcript, false))
            .startsWith("(2 earlier entries, 4 bytes, dropped)\nT \u2190 received 4 bytes"));

    // An entry larger than the whole bound keeps its first bytes and says so.
    transcript.Sent(std::string(25, 'z'));
    EXPECT_EQ(transcript.Entries().size(), 1u);
    EXPECT_EQ(WithoutTimes(TranscriptForTheBox(transcript, false)),
              "(4 earlier entries, 14 bytes, dropped)\nT \u2192 sent 25 bytes (the first 10 kept)\n"
              "zzzzzzzzzz\n");
    transcript.Clear();
    EXPECT_EQ(TranscriptForTheBox(transcript, false), "");
}

}  // namespace

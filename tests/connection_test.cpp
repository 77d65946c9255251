#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "net/connection.h"
#include "net/poll_loop.h"
#include "tests/local_server.h"
#include "tests/run_until.h"

namespace {

using namespace std::chrono_literals;

// Keeps every change the handlers make to the window, in order, and the result box as the
// window would show it.
struct RecordingView : ConnectionView {
    std::vector<std::string> changes;
    std::string resultText;
    bool noticeShown = false;
    std::string caption = "Connect";

    void SetResultText(std::u16string_view text) override {
        resultText = UTF8_Encode(text);
        noticeShown = false;
        changes.push_back("result:" + resultText);
    }
    void ShowNotice(std::u16string_view text) override {
        resultText = UTF8_Encode(text);
        noticeShown = true;
        changes.push_back("notice:" + resultText);
    }
    void UpdateNotice(std::u16string_view text) override {
        changes.push_back("update:" + UTF8_Encode(text));
        if (!noticeShown) return;
        resultText = UTF8_Encode(text);
        noticeShown = !text.empty();
    }
    void SetConnectCaption(std::u16string_view text) override {
        caption = UTF8_Encode(text);
        changes.push_back("caption:" + caption);
    }
};

// Host names are answered here, never by a query that leaves the machine: "service.test" is
// this machine, and every other name is unknown.
HostResolver::Result LocalLookup(const std::string& host, int port) {
    if (host == "service.test") return {{*ParseNumericAddress("127.0.0.1", port)}, {}};
    return {{}, "Name or service not known"};
}

struct ConnectionTest : testing::Test {
    PollLoop loop;
    RecordingView view;
    Connection connection{loop, &view, LocalLookup};
    RunState& state = connection.runState;
};

TEST_F(ConnectionTest, ShowsEachBlockAloneAndRaisesTheReplyFlag) {
    LocalServer server([](int client) {
        WriteAll(client, "first\r\n");
        ReadAtLeast(client, 1);  // the test's go-ahead for the second block
        WriteAll(client, "second");
        ReadUntilClosed(client);
    });
    connection.Open("127.0.0.1", server.Port());
    EXPECT_TRUE(state.bConnected);
    EXPECT_EQ(view.caption, "Disconnect");
    ASSERT_TRUE(RunUntil(loop, [&] { return state.bReplyReceived; }));
    EXPECT_EQ(view.resultText, "first\r\n\n\r\n");
    // The box is emptied before the block is shown.
    ASSERT_GE(view.changes.size(), 2u);
    EXPECT_EQ(view.changes[view.changes.size() - 2], "result:");

    connection.sock.SendData("go");
    ASSERT_TRUE(RunUntil(loop, [&] { return view.resultText == "second\r\n"; }));
    connection.Shutdown();
    EXPECT_FALSE(state.bConnected);
    EXPECT_EQ(connection.sock.State(), kStateClosed);
    EXPECT_EQ(view.caption, "Connect");
}

TEST_F(ConnectionTest, ARemoteCloseResetsTheButtonAndAllowsANewConnection) {
    std::atomic<int> accepted = 0;
    LocalServer server([&](int) { ++accepted; });
    for (int round = 1; round <= 2; ++round) {
        connection.Open("127.0.0.1", server.Port());
        EXPECT_EQ(view.caption, "Disconnect");
        ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
        EXPECT_EQ(view.caption, "Connect");
        EXPECT_EQ(connection.sock.State(), kStateClosed);
    }
    EXPECT_EQ(accepted, 2);
    EXPECT_FALSE(state.bReplyReceived);  // a close is not a reply
}

TEST_F(ConnectionTest, AFailedConnectionSaysWhyAndResetsTheButton) {
    const int port = RefusingPort();
    connection.Open("127.0.0.1", port);
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.caption, "Connect");
    EXPECT_EQ(view.resultText,
              "Could not connect to 127.0.0.1:" + std::to_string(port) + "\nConnection refused");
}

// The host shows once, as typed, told apart from the port: brackets only for a real IPv6
// literal, quotes where a stray space at an end would not show.
TEST_F(ConnectionTest, FailureNoticesNameTheHostOnceAndPlainly) {
    const std::string port = std::to_string(RefusingPort());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"::1", "[::1]:" + port + "\nConnection refused"},
        {"[::1]", "[::1]:" + port + "\nConnection refused"},
        {"127.0.0.1:4321", "127.0.0.1:4321:" + port + "\nName or service not known"},
        {"nowhere.test", "nowhere.test:" + port + "\nName or service not known"},
        {" 127.0.0.1", "\" 127.0.0.1\":" + port + "\nName or service not known"},
        {"service.test ", "\"service.test \":" + port + "\nName or service not known"},
    };
    for (const auto& [host, notice] : cases) {
        connection.Open(host, std::stoi(port));
        ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; })) << host;
        EXPECT_EQ(view.resultText, "Could not connect to " + notice) << host;
    }
}

// "Connecting to" on the click, "Connected to" once made, unless a block or anything else has
// taken the box meanwhile; both go when the connection does.
TEST_F(ConnectionTest, NoticesFollowTheConnectionUntilABlockTakesTheBox) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "reply");
        ReadUntilClosed(client);
    });
    const std::string where = "service.test:" + std::to_string(server.Port());
    connection.Open("service.test", server.Port());
    EXPECT_EQ(view.resultText, "Connecting to " + where + "\u2026");
    ASSERT_TRUE(RunUntil(loop, [&] { return connection.sock.State() == kStateConnected; }));
    EXPECT_EQ(view.resultText, "Connected to " + where);
    connection.Shutdown();
    EXPECT_EQ(view.resultText, "");

    connection.Open("service.test", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return connection.sock.State() == kStateConnected; }));
    connection.sock.SendData("go");
    ASSERT_TRUE(RunUntil(loop, [&] { return state.bReplyReceived; }));
    EXPECT_EQ(view.resultText, "reply\r\n");
    connection.Shutdown();
    EXPECT_EQ(view.resultText, "reply\r\n");  // a received block stays
}

TEST_F(ConnectionTest, ALostConnectionSaysSo) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        ResetOnClose(client);
    });
    connection.Open("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return connection.sock.State() == kStateConnected; }));
    connection.sock.SendData("x");
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.resultText, "Connection to 127.0.0.1:" + std::to_string(server.Port()) +
                                   " lost\nConnection reset by peer");
}

}  // namespace

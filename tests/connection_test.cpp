#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/utf8.h"
#include "net/connection.h"
#include "net/poll_loop.h"
#include "tests/local_server.h"
#include "tests/run_until.h"

namespace {

using namespace std::chrono_literals;

// Keeps every change the handlers make to the window, in order.
struct RecordingView : ConnectionView {
    std::vector<std::string> changes;
    std::string resultText;
    std::string caption = "Connect";

    void SetResultText(std::u16string_view text) override {
        resultText = UTF8_Encode(text);
        changes.push_back("result:" + resultText);
    }
    void SetConnectCaption(std::u16string_view text) override {
        caption = UTF8_Encode(text);
        changes.push_back("caption:" + caption);
    }
};

struct ConnectionTest : testing::Test {
    PollLoop loop;
    RecordingView view;
    Connection connection{loop, &view};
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
    int accepted = 0;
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
              "Could not connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST_F(ConnectionTest, ALostConnectionSaysSo) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        const linger abort{1, 0};  // close with RST
        setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    });
    connection.Open("::1", RefusingPort());  // also names an IPv6 host with brackets
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.resultText.rfind("Could not connect to [::1]:", 0), 0u) << view.resultText;

    connection.Open("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return connection.sock.State() == kStateConnected; }));
    connection.sock.SendData("x");
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.resultText, "Connection to 127.0.0.1:" + std::to_string(server.Port()) +
                                   " lost: Connection reset by peer");
}

}  // namespace

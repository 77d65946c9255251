#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "net/connection.h"
#include "net/host_text.h"
#include "net/poll_loop.h"
#include "tests/failure_text.h"
#include "tests/support/local_server.h"
#include "tests/support/run_until.h"

namespace {

using namespace std::chrono_literals;

// Keeps every report of the connection, in order.
struct RecordingView : ConnectionView {
    std::vector<std::string> reports;

    void ConnectionOpened() override { reports.push_back("opened"); }
    void ConnectionMade(const TlsSession*) override { reports.push_back("made"); }
    void BlockReceived(std::string_view, std::u16string_view text) override {
        reports.push_back("block " + UTF8_Encode(text));
    }
    void UnfinishedCharacter(std::u16string_view text) override {
        reports.push_back("ends with " + UTF8_Encode(text));
    }
    void ConnectionEnded() override { reports.push_back("ended"); }
    void ConnectionFailed(const SocketFailure& failure) override {
        reports.push_back(std::string(failure.bWasConnected ? "lost " : "failed ") +
                          FailureText(failure));
    }
    void ConnectionClosedByHost(bool) override { reports.push_back("closed"); }
    void SendProgress() override {}
    void SendComplete() override { reports.push_back("sent"); }
};

using Reports = std::vector<std::string>;

// The reports without the one that the sends have all gone out, which may come before or after a
// block that answers them, as the loop finds both ready at once or one after the other.
Reports WithoutSent(Reports reports) {
    std::erase(reports, "sent");
    return reports;
}

// Host names are answered here, never by a query that leaves the machine: "service.test" is
// this machine, and every other name is unknown.
HostResolver::Result LocalLookup(const std::string& host, int port) {
    if (host == "service.test") return {{LocalAddress(port)}};
    return {{}, EAI_NONAME};
}

HostText Host(std::string_view sText) {
    return ReadHostText(sText, HostTextMode::kWindow);
}

struct ConnectionTest : testing::Test {
    PollLoop loop;
    RecordingView view;
    Connection connection{loop, &view, LocalLookup};
    RunState& state = connection.runState;
};

TEST_F(ConnectionTest, ReportsEachBlockAndRaisesTheReplyFlag) {
    LocalServer server([](int client) {
        WriteAll(client, "first\r\n");
        ReadAtLeast(client, 1);  // the test's go-ahead for the second block
        WriteAll(client, "second");
        ReadUntilClosed(client);
    });
    connection.Open(Host("127.0.0.1"), server.Port());
    EXPECT_TRUE(state.bConnected);
    ASSERT_TRUE(RunUntil(loop, [&] { return state.bReplyReceived; }));
    connection.sock.SendData("go");
    ASSERT_TRUE(RunUntil(loop, [&] { return WithoutSent(view.reports).size() == 4; }));
    ASSERT_TRUE(RunUntil(loop, [&] { return view.reports.size() == 5; }));
    connection.Close();
    EXPECT_FALSE(state.bConnected);
    EXPECT_EQ(connection.sock.State(), kStateClosed);
    EXPECT_EQ(WithoutSent(view.reports),
              (Reports{"opened", "made", "block first\r\n", "block second", "ended"}));
}

TEST_F(ConnectionTest, ARemoteCloseEndsTheConnectionAndAllowsANewOne) {
    std::atomic<int> accepted = 0;
    LocalServer server([&](int) { ++accepted; });
    for (int round = 1; round <= 2; ++round) {
        view.reports.clear();
        connection.Open(Host("127.0.0.1"), server.Port());
        ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
        EXPECT_EQ(connection.sock.State(), kStateClosed);
        EXPECT_EQ(view.reports, (Reports{"opened", "made", "ended", "closed"}));
    }
    EXPECT_EQ(accepted, 2);
    EXPECT_FALSE(state.bReplyReceived);  // a close is not a reply
}

// The first bytes of a character that never came whole end the text, as U+FFFD, and are not
// carried into the next connection.
TEST_F(ConnectionTest, ACloseInTheMiddleOfACharacterEndsTheTextWithAReplacement) {
    LocalServer server([](int client) { WriteAll(client, "abc\xE2\x82"); });
    connection.Open(Host("127.0.0.1"), server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.reports,
              (Reports{"opened", "made", "block abc", "ends with \uFFFD", "ended", "closed"}));
    LocalServer next([](int client) { WriteAll(client, "\xAC"); });
    view.reports.clear();
    connection.Open(Host("127.0.0.1"), next.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.reports, (Reports{"opened", "made", "block \uFFFD", "ended", "closed"}));
}

TEST_F(ConnectionTest, ReportsWhetherAFailureCameBeforeOrAfterTheConnectionWasMade) {
    connection.Open(Host("127.0.0.1"), RefusingPort());
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.reports, (Reports{"opened", "ended", "failed ECONNREFUSED"}));

    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        ResetOnClose(client);
    });
    view.reports.clear();
    connection.Open(Host("service.test"), server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return connection.sock.State() == kStateConnected; }));
    connection.sock.SendData("x");
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(WithoutSent(view.reports), (Reports{"opened", "made", "ended", "lost ECONNRESET"}));

    view.reports.clear();
    connection.Open(Host("nowhere.test"), 80);
    ASSERT_TRUE(RunUntil(loop, [&] { return !state.bConnected; }));
    EXPECT_EQ(view.reports,
              (Reports{"opened", "ended", "failed lookup: Name or service not known"}));
}

}  // namespace

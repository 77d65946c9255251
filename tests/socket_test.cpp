#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "net/poll_loop.h"
#include "net/tcp_socket.h"
#include "tests/local_server.h"
#include "tests/run_until.h"

namespace {

using namespace std::chrono_literals;

// Counts the component's events and keeps what they carried.
struct RecordingEvents : SocketEvents {
    TcpSocket* sock = nullptr;
    int dataArrivals = 0;
    int closes = 0;
    int errors = 0;
    std::string received;
    SocketFailure failure;

    void sock_DataArrival(std::size_t bytesTotal) override {
        ++dataArrivals;
        const std::string data = sock->GetData();
        EXPECT_EQ(data.size(), bytesTotal);
        received += data;
    }
    void sock_Close() override { ++closes; }
    void sock_Error(const SocketFailure& f) override {
        ++errors;
        failure = f;
    }
    int Events() const { return dataArrivals + closes + errors; }
};

struct SocketTest : testing::Test {
    PollLoop loop;
    RecordingEvents events;
    TcpSocket sock{loop, events};

    SocketTest() { events.sock = &sock; }

    void Connect(const std::string& host, int port) {
        sock.RemoteHost = host;
        sock.RemotePort = port;
        sock.Connect();
    }
};

TEST_F(SocketTest, ConnectsSendsReceivesAndSeesTheRemoteClose) {
    std::string request;
    LocalServer server([&](int client) {
        request = ReadAtLeast(client, 4);
        WriteAll(client, "pong");
    });
    Connect("127.0.0.1", server.Port());
    // Nothing happens inside Connect: the outcome comes from the loop.
    EXPECT_NE(sock.State(), kStateConnected);
    EXPECT_EQ(events.Events(), 0);

    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    EXPECT_TRUE(sock.SendData("ping"));
    ASSERT_TRUE(RunUntil(loop, [&] { return events.closes == 1; }));
    EXPECT_EQ(events.received, "pong");
    EXPECT_EQ(request, "ping");
    EXPECT_EQ(events.errors, 0);
    EXPECT_EQ(sock.State(), kStateClosing);
    sock.Close();
    EXPECT_EQ(sock.State(), kStateClosed);
}

TEST_F(SocketTest, ReportsARefusedConnectionFromTheLoop) {
    Connect("127.0.0.1", RefusingPort());
    EXPECT_EQ(events.Events(), 0);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(sock.State(), kStateError);
    EXPECT_FALSE(events.failure.bWasConnected);
    EXPECT_EQ(events.failure.sReason, "Connection refused");
    RunFor(loop, 20ms);
    EXPECT_EQ(events.Events(), 1);
    EXPECT_FALSE(sock.SendData("x"));
}

TEST_F(SocketTest, RefusesPortsOutsideTheTcpRange) {
    for (const int port : {0, -1, 65536}) {
        Connect("127.0.0.1", port);
        events.errors = 0;
        ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
        EXPECT_EQ(events.failure.sReason, "Invalid port " + std::to_string(port));
    }
}

TEST_F(SocketTest, SendsWhatWasHandedOverWhileConnecting) {
    std::promise<std::string> request;
    LocalServer server([&](int client) { request.set_value(ReadUntilClosed(client)); });
    Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(sock.SendData("early "));
    EXPECT_TRUE(sock.SendData("bytes"));
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    RunFor(loop, 20ms);
    sock.Close();
    auto received = request.get_future();
    ASSERT_EQ(received.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(received.get(), "early bytes");
}

// Names resolve off the loop's thread; "localhost" may give ::1 first while the server only
// listens on 127.0.0.1, and then the next address is tried.
TEST_F(SocketTest, ConnectsByNameFallingBackToTheNextAddress) {
    std::string request;
    LocalServer server([&](int client) {
        request = ReadAtLeast(client, 2);
        WriteAll(client, "ok");
    });
    Connect("localhost", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    sock.SendData("hi");
    ASSERT_TRUE(RunUntil(loop, [&] { return events.received == "ok"; }));
    EXPECT_EQ(events.errors, 0);
}

TEST_F(SocketTest, CloseWhileConnectingOrResolvingRaisesNothing) {
    std::atomic<int> accepted = 0;
    LocalServer server([&](int) { ++accepted; });
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        Connect(host, server.Port());
        sock.Close();
        EXPECT_EQ(sock.State(), kStateClosed);
        RunFor(loop, 100ms);
        EXPECT_EQ(events.Events(), 0) << host;
        EXPECT_EQ(sock.State(), kStateClosed);
    }
}

// A peer that does not read at first: the kernel's buffers fill, the rest waits in the queue,
// and every byte still arrives, in order.
TEST_F(SocketTest, DeliversEveryByteInOrderToASlowReader) {
    constexpr std::size_t kSize = 10 * 1024 * 1024;
    std::string payload(kSize, '\0');
    for (std::size_t i = 0; i < kSize; ++i)
        payload[i] = static_cast<char>((i * 7919) >> 8);
    std::string received;
    LocalServer server([&](int client) {
        std::this_thread::sleep_for(300ms);
        received = ReadAtLeast(client, kSize);
        WriteAll(client, "done");
    });
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    // In pieces of uneven sizes, so that queued and direct writes mix.
    for (std::size_t at = 0; at < kSize;) {
        const std::size_t piece = std::min<std::size_t>(kSize - at, 100'000 + at % 77'777);
        ASSERT_TRUE(sock.SendData(std::string_view(payload).substr(at, piece)));
        at += piece;
    }
    ASSERT_TRUE(RunUntil(
        loop, [&] { return events.received == "done"; }, 30s));
    EXPECT_EQ(received.size(), kSize);
    EXPECT_TRUE(received == payload);
    EXPECT_EQ(events.errors, 0);
}

TEST_F(SocketTest, ReportsAResetAfterConnectingAsALostConnection) {
    LocalServer server([&](int client) {
        ReadAtLeast(client, 1);
        const linger abort{1, 0};  // close with RST
        setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    });
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    sock.SendData("x");
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_TRUE(events.failure.bWasConnected);
    EXPECT_EQ(events.failure.sReason, "Connection reset by peer");
    EXPECT_EQ(sock.State(), kStateError);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "net/poll_loop.h"
#include "net/tcp_socket.h"
#include "tests/local_server.h"
#include "tests/run_until.h"

namespace {

using namespace std::chrono_literals;

// Counts the component's events and keeps what they carried.
struct RecordingEvents : SocketEvents {
    TcpSocket* sock = nullptr;
    int connects = 0;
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
    void sock_Connect() override { ++connects; }
    void sock_Close() override { ++closes; }
    void sock_Error(const SocketFailure& f) override {
        ++errors;
        failure = f;
    }
    int Events() const { return connects + dataArrivals + closes + errors; }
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
    EXPECT_EQ(events.connects, 1);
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
        ASSERT_TRUE(sock.SendData(payload.substr(at, piece)));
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
        ResetOnClose(client);
    });
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    sock.SendData("x");
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_TRUE(events.failure.bWasConnected);
    EXPECT_EQ(events.failure.sReason, "Connection reset by peer");
    EXPECT_EQ(sock.State(), kStateError);
}

// A send that meets the reset keeps its error; the loop's retry would only find "Broken pipe".
TEST_F(SocketTest, ReportsAResetMetBySendAsAReset) {
    std::promise<void> connected;
    LocalServer server([&](int client) {
        connected.get_future().wait();
        ResetOnClose(client);  // the server's close after this handler sends RST
    });
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    connected.set_value();
    server.Stop();  // the handler has returned and the server's socket is closed
    std::this_thread::sleep_for(20ms);  // lets the RST reach our socket before the send
    EXPECT_TRUE(sock.SendData("after the reset"));
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_TRUE(events.failure.bWasConnected);
    EXPECT_EQ(events.failure.sReason, "Connection reset by peer");
}

// A service that accepts and resets at once: whether the reset lands before the loop sees the
// connect complete or after, the connection was made and then lost.
TEST_F(SocketTest, AResetAtOnceIsAConnectionMadeAndLost) {
    LocalServer server([](int client) { ResetOnClose(client); });
    for (int run = 0; run < 50; ++run) {
        events = {};
        events.sock = &sock;
        Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; })) << run;
        EXPECT_EQ(events.connects, 1) << run;
        EXPECT_TRUE(events.failure.bWasConnected) << run;
        EXPECT_EQ(events.failure.sReason, "Connection reset by peer") << run;
    }
}

// The process stalls (stopped, or a loaded machine) while a connect is under way and wakes after
// its time-out has passed: the connection was made, and that is what counts.
TEST_F(SocketTest, AConnectionMadeDuringAStallIsConnected) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    Connect("127.0.0.1", server.Port());
    loop.RunOnce();  // starts the connect
    std::this_thread::sleep_for(TcpSocket::kConnectTimeout + 100ms);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.Events() > 0; }));
    EXPECT_EQ(sock.State(), kStateConnected);
    EXPECT_EQ(events.errors, 0);
}

// Host names in these tests are answered by the test, so that no query leaves the machine.
struct LookupTest : testing::Test {
    PollLoop loop;
    RecordingEvents events;

    void Connect(TcpSocket& sock, const std::string& host, int port) {
        events.sock = &sock;
        sock.RemoteHost = host;
        sock.RemotePort = port;
        sock.Connect();
    }
};

TEST_F(LookupTest, ConnectsToWhatTheLookupAnswers) {
    LocalServer server([](int client) { WriteAll(client, "hello"); });
    std::string asked;
    TcpSocket sock(loop, events, [&](const std::string& host, int port) {
        asked = host + ":" + std::to_string(port);
        return HostResolver::Result{{*ParseNumericAddress("127.0.0.1", port)}, {}};
    });
    Connect(sock, "service.test", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return events.received == "hello"; }));
    EXPECT_EQ(asked, "service.test:" + std::to_string(server.Port()));
}

TEST_F(LookupTest, AFailedLookupSaysWhyWithoutRepeatingTheName) {
    TcpSocket sock(loop, events, [](const std::string&, int) {
        return HostResolver::Result{{}, "Name or service not known"};
    });
    Connect(sock, "nowhere.test", 80);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_FALSE(events.failure.bWasConnected);
    EXPECT_EQ(events.failure.sReason, "Name or service not known");
    EXPECT_EQ(sock.State(), kStateError);
}

// A resolver whose server never answers: the lookup is given up after the connect time-out.
TEST_F(LookupTest, ALookupThatNeverAnswersTimesOut) {
    auto release = std::make_shared<std::promise<void>>();
    TcpSocket sock(loop, events, [gate = release->get_future().share()](const std::string&, int) {
        gate.wait();
        return HostResolver::Result{{}, "released"};
    });
    const auto started = std::chrono::steady_clock::now();
    Connect(sock, "silent.test", 80);
    ASSERT_TRUE(RunUntil(
        loop, [&] { return events.errors == 1; }, 20s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, TcpSocket::kConnectTimeout);
    EXPECT_EQ(events.failure.sReason, "Looking up silent.test timed out");
    release->set_value();
    RunFor(loop, 50ms);  // the late answer is never heard of
    EXPECT_EQ(events.Events(), 1);
}

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Connecting and disconnecting against a name server that never answers: the lookups given up on
// are bounded, and one more says why it cannot start.
TEST_F(LookupTest, LookupsGivenUpOnAreBounded) {
    auto release = std::make_shared<std::promise<void>>();
    TcpSocket sock(loop, events, [gate = release->get_future().share()](const std::string&, int) {
        gate.wait();
        return HostResolver::Result{{}, "released"};
    });
    const std::size_t threadsBefore = ThreadCount();
    int started = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        Connect(sock, "silent.test", 80);
        loop.RunOnce();  // the lookup starts, or fails to
        if (events.errors == 0) ++started;
        sock.Close();
        events = {};
    }
    EXPECT_EQ(started, 4);
    EXPECT_LE(ThreadCount(), threadsBefore + 4);

    Connect(sock, "silent.test", 80);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(events.failure.sReason,
              "Cannot look up the host name: 4 earlier lookups have not finished yet");

    // Once they have ended, lookups start again.
    release->set_value();
    while (ThreadCount() > threadsBefore)
        std::this_thread::sleep_for(1ms);
    events = {};
    Connect(sock, "silent.test", 80);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(events.failure.sReason, "released");
}

// Without a descriptor for the lookup's answer, the connect fails with the reason.
TEST_F(LookupTest, ALookupThatCannotStartIsAConnectFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    TcpSocket sock(loop, events, [](const std::string&, int) { return HostResolver::Result{}; });
    Connect(sock, "service.test", 80);
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int lowest = dup(0);
    close(lowest);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &tight);
    RunUntil(
        loop, [&] { return events.errors == 1; }, 2s);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(events.errors, 1);
    EXPECT_EQ(events.failure.sReason, "Cannot look up the host name: Too many open files");
}

}  // namespace

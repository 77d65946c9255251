#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include "net/host_text.h"
#include "net/poll_loop.h"
#include "net/tcp_socket.h"
#include "tests/failure_text.h"
#include "tests/support/local_server.h"
#include "tests/support/run_until.h"

namespace {

using namespace std::chrono_literals;

// Counts the component's events and keeps what they carried.
struct RecordingEvents : SocketEvents {
    TcpSocket* sock = nullptr;
    int connects = 0;
    int dataArrivals = 0;
    int closes = 0;
    int errors = 0;
    int sendCompletes = 0;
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
    void sock_SendComplete() override { ++sendCompletes; }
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
        sock.RemoteHost = ReadHostText(host, HostTextMode::kWindow);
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
    EXPECT_EQ(sock.State(), kStatePeerClosed);
    sock.Close();
    EXPECT_EQ(sock.State(), kStateClosed);
}

TEST_F(SocketTest, ReportsARefusedConnectionFromTheLoop) {
    Connect("127.0.0.1", RefusingPort());
    EXPECT_EQ(events.Events(), 0);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(sock.State(), kStateError);
    EXPECT_FALSE(events.failure.bWasConnected);
    EXPECT_EQ(FailureText(events.failure), "ECONNREFUSED");
    RunFor(loop, 20ms);
    EXPECT_EQ(events.Events(), 1);
    EXPECT_FALSE(sock.SendData("x"));
}

TEST_F(SocketTest, RefusesPortsOutsideTheTcpRange) {
    for (const int port : {0, -1, 65536}) {
        Connect("127.0.0.1", port);
        events.errors = 0;
        ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
        EXPECT_EQ(FailureText(events.failure), "invalid port");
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
    std::promise<void> handedOver;
    LocalServer server([&](int client) {
        handedOver.get_future().wait();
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
    EXPECT_EQ(events.sendCompletes, 0);  // never from inside a call the program makes
    handedOver.set_value();
    ASSERT_TRUE(RunUntil(
        loop, [&] { return events.received == "done"; }, 30s));
    // Once, when the last of the 10 MiB had been handed to the system.
    EXPECT_EQ(events.sendCompletes, 1);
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
    EXPECT_EQ(FailureText(events.failure), "ECONNRESET");
    EXPECT_EQ(sock.State(), kStateError);
}

// This process's connected socket to the port, found by its peer's address.
int ClientSocketTo(int iPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == iPort) {
            return fd;
        }
    }
    return -1;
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
    const int fd = ClientSocketTo(server.Port());
    ASSERT_GE(fd, 0);
    connected.set_value();
    server.Stop();  // the handler has returned and the server's socket is closed
    // The send comes once the reset has reached the socket, which poll shows without taking the
    // error the send is to meet.
    pollfd reset{fd, 0, 0};
    ASSERT_EQ(poll(&reset, 1, static_cast<int>(Ample(30s).count())), 1);
    ASSERT_TRUE(reset.revents & POLLHUP);
    EXPECT_TRUE(sock.SendData("after the reset"));
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_TRUE(events.failure.bWasConnected);
    EXPECT_EQ(FailureText(events.failure), "ECONNRESET");
}

// A service that answers and resets while the client's output is still queued: the answer is read
// before the write finds the reset, whichever the loop reports first.
TEST_F(SocketTest, AnAnswerBeforeAResetIsDeliveredWhileOutputIsQueued) {
    std::promise<void> queued;
    LocalServer server(
        [&](int client) {
            queued.get_future().wait();
            ReadAtLeast(client, 16);
            WriteAll(client, "ERR request too long\r\n");
            ResetOnClose(client);
        },
        4096);
    Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return sock.State() == kStateConnected; }));
    ASSERT_TRUE(sock.SendData(std::string(16 * 1024 * 1024, 'x')));
    queued.set_value();  // the kernel's buffers are full and the rest is queued
    server.Stop();       // the answer and the reset are both on their way before the loop looks
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(events.received, "ERR request too long\r\n");
    EXPECT_EQ(events.sendCompletes, 0);
    EXPECT_GT(events.failure.iUnsent, 0u);  // what never reached the system is counted
    EXPECT_LT(events.failure.iUnsent, 16u * 1024 * 1024);
    EXPECT_TRUE(events.failure.bWasConnected);
    EXPECT_EQ(FailureText(events.failure), "ECONNRESET");
}

// Writes as much of bytes as the client takes without reading and returns how many reached it.
std::size_t WriteWhatFits(int client, std::string_view bytes) {
    fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = send(client, bytes.data() + written, bytes.size() - written, 0);
        if (sent <= 0) break;
        written += static_cast<std::size_t>(sent);
    }
    // What is still queued here once it stops shrinking waits for room that never comes: the
    // client is not reading.
    int unsent = -1;
    for (int settled = 0; settled < 3;) {
        std::this_thread::sleep_for(20ms);
        const int before = unsent;
        ioctl(client, SIOCOUTQ, &unsent);
        settled = unsent == before ? settled + 1 : 0;
    }
    return written - static_cast<std::size_t>(unsent);
}

// The process stalls (stopped, or a loaded machine) while a connect is under way and the service
// does all it will do before the loop looks. A connection that was made counts as made, even past
// its time-out, and everything the service got in before it let go is delivered before the end.
TEST_F(SocketTest, AConnectionThatEndsDuringAStallDeliversEverythingThenTheEnd) {
    std::string big(200 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 >> 4);
    struct Case {
        const char* name;
        std::function<std::size_t(int client)> service;  // returns how many bytes it got in
        std::chrono::milliseconds stall;
        const char* ending;  // "" while still connected
    };
    const Case cases[] = {
        {"reset with 0 bytes", [](int) { return std::size_t{0}; }, 0ms, "ECONNRESET"},
        {"reset with 200 KB",
         [&](int client) {
             const std::size_t got = WriteWhatFits(client, big);
             EXPECT_GT(got, 64u * 1024);  // more than one read's worth
             return got;
         },
         0ms, "ECONNRESET"},
        {"FIN then reset",
         [&](int client) {
             WriteAll(client, std::string_view(big).substr(0, 1000));
             shutdown(client, SHUT_WR);
             std::this_thread::sleep_for(20ms);
             return std::size_t{1000};
         },
         0ms, "ECONNRESET"},
        {"alive past the connect time-out", [](int) { return std::size_t{0}; },
         TcpSocket::kConnectTimeout + 100ms, ""},
    };
    for (const Case& test : cases) {
        std::promise<std::size_t> served;
        const bool bReset = *test.ending != '\0';
        LocalServer server([&](int client) {
            const std::size_t got = test.service(client);
            if (bReset) ResetOnClose(client);
            served.set_value(got);
            if (!bReset) ReadUntilClosed(client);
        });
        events = {};
        events.sock = &sock;
        Connect("127.0.0.1", server.Port());
        // Output queued while connecting, which the reset leaves no way to send.
        sock.SendData(std::string(1024 * 1024, 'q'));
        loop.RunOnce();  // starts the connect
        const std::size_t got = served.get_future().get();
        if (bReset) server.Stop();  // closed, with its reset sent
        std::this_thread::sleep_for(test.stall);
        ASSERT_TRUE(RunUntil(loop, [&] {
            return bReset ? events.errors + events.closes > 0 : events.connects > 0;
        })) << test.name;
        RunFor(loop, 20ms);
        EXPECT_EQ(events.connects, 1) << test.name;
        EXPECT_TRUE(events.received == std::string_view(big).substr(0, got)) << test.name;
        if (bReset) {
            EXPECT_EQ(events.errors, 1) << test.name;
            EXPECT_TRUE(events.failure.bWasConnected) << test.name;
            EXPECT_EQ(FailureText(events.failure), test.ending) << test.name;
        } else {
            EXPECT_EQ(events.errors, 0) << test.name;
            EXPECT_EQ(sock.State(), kStateConnected) << test.name;
        }
        sock.Close();
    }
}

// Host names in these tests are answered by the test, so that no query leaves the machine.
struct LookupTest : testing::Test {
    PollLoop loop;
    RecordingEvents events;

    void Connect(TcpSocket& sock, const std::string& host, int port) {
        events.sock = &sock;
        sock.RemoteHost = ReadHostText(host, HostTextMode::kWindow);
        sock.RemotePort = port;
        sock.Connect();
    }
};

TEST_F(LookupTest, ConnectsToWhatTheLookupAnswers) {
    LocalServer server([](int client) { WriteAll(client, "hello"); });
    std::string asked;
    TcpSocket sock(loop, events, [&](const std::string& host, int port) {
        asked = host + ":" + std::to_string(port);
        return HostResolver::Result{{LocalAddress(port)}};
    });
    Connect(sock, "service.test", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return events.received == "hello"; }));
    EXPECT_EQ(asked, "service.test:" + std::to_string(server.Port()));
}

TEST_F(LookupTest, AFailedLookupSaysWhyWithoutRepeatingTheName) {
    TcpSocket sock(loop, events, [](const std::string&, int) {
        return HostResolver::Result{{}, EAI_NONAME};
    });
    Connect(sock, "nowhere.test", 80);
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_FALSE(events.failure.bWasConnected);
    EXPECT_EQ(FailureText(events.failure), "lookup: Name or service not known");
    EXPECT_EQ(sock.State(), kStateError);
}

// A resolver whose server never answers: the lookup is given up after the connect time-out.
TEST_F(LookupTest, ALookupThatNeverAnswersTimesOut) {
    auto release = std::make_shared<std::promise<void>>();
    TcpSocket sock(loop, events, [gate = release->get_future().share()](const std::string&, int) {
        gate.wait();
        return HostResolver::Result{{}, EAI_AGAIN};
    });
    const auto started = std::chrono::steady_clock::now();
    Connect(sock, "silent.test", 80);
    ASSERT_TRUE(RunUntil(
        loop, [&] { return events.errors == 1; }, 20s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, TcpSocket::kConnectTimeout);
    EXPECT_EQ(FailureText(events.failure), "lookup timed out");
    release->set_value();
    RunFor(loop, 50ms);  // the late answer is never heard of
    EXPECT_EQ(events.Events(), 1);
}

std::size_t EntriesIn(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

std::size_t ThreadCount() {
    return EntriesIn("/proc/self/task");
}

// Connecting and disconnecting against a name server that never answers: the lookup threads are
// bounded, and so are their descriptors (a lookup given up on while it waits its turn gives its
// own back at once); a later lookup waits its turn instead of failing, and localhost needs no
// lookup at all.
TEST_F(LookupTest, LookupsAreBoundedAndLaterOnesWaitTheirTurn) {
    auto release = std::make_shared<std::promise<void>>();
    std::atomic<int> lookups = 0;
    TcpSocket sock(loop, events,
                   [&lookups, gate = release->get_future().share()](const std::string&, int) {
                       ++lookups;
                       gate.wait();
                       return HostResolver::Result{{}, EAI_AGAIN};
                   });
    LocalServer server([](int client) { WriteAll(client, "hello"); });
    const std::size_t threadsBefore = ThreadCount();
    const std::size_t descriptorsBefore = EntriesIn("/proc/self/fd");
    for (int cycle = 0; cycle < 50; ++cycle) {
        Connect(sock, "silent.test", 80);
        loop.RunOnce();  // the lookup is queued
        // The first ones are given up on only once they hang, so that every thread is taken.
        while (cycle < HostResolver::kMostLookupsAtOnce && lookups == cycle)
            std::this_thread::sleep_for(1ms);
        sock.Close();
        ASSERT_EQ(events.Events(), 0) << cycle;
    }
    EXPECT_LE(ThreadCount(), threadsBefore + HostResolver::kMostLookupsAtOnce);
    EXPECT_LE(EntriesIn("/proc/self/fd"), descriptorsBefore + HostResolver::kMostLookupsAtOnce);

    Connect(sock, "LocalHost", server.Port());
    ASSERT_TRUE(RunUntil(loop, [&] { return events.received == "hello"; }));
    sock.Close();

    events = {};
    Connect(sock, "queued.test", 80);
    loop.RunOnce();
    release->set_value();  // the cancelled lookups end, the queued ones they left are skipped
    ASSERT_TRUE(RunUntil(loop, [&] { return events.errors == 1; }));
    EXPECT_EQ(FailureText(events.failure), "lookup: Temporary failure in name resolution");
    EXPECT_EQ(lookups, HostResolver::kMostLookupsAtOnce + 1);
    while (ThreadCount() > threadsBefore)
        std::this_thread::sleep_for(1ms);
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
    EXPECT_EQ(FailureText(events.failure), "lookup not started: EMFILE");
}

}  // namespace

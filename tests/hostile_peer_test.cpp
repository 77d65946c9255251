// Peers that misbehave, met by the batch binary and by the connection inside the window. Each
// must end in the documented way: no crash, no hang, bounded memory, the exit status or notice
// the README gives, and every byte handed over for sending delivered in order to a peer that reads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "tests/hex.h"
#include "tests/support/local_server.h"
#include "tests/support/resident_memory.h"
#include "tests/support/run_program.h"
#include "tests/window_fixture.h"

namespace {

using namespace std::chrono_literals;

int BatchRun(const LocalServer& server) {
    return RunProgram(KELVARO_BINARY,
                      {"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-s", "hi"})
        .status;
}

using HostilePeer = WindowFixture;

TEST_F(HostilePeer, RefusesTheConnection) {
    const int port = RefusingPort();
    EXPECT_EQ(RunProgram(KELVARO_BINARY, {"-h", "127.0.0.1", "-p", std::to_string(port), "-s", "x"})
                  .status,
              kExitNoConnection);
    window.RemotePortTextBox->setText(QString::number(port));
    window.RemoteHostIPTextBox->setText(QStringLiteral("127.0.0.1"));
    Click(window.ConnectButton);
    const QString notice =
        QStringLiteral("Could not connect to 127.0.0.1:%1\nConnection refused").arg(port);
    EXPECT_TRUE(RunUntil([&] { return Result() == notice; })) << Result().toStdString();
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
}

TEST_F(HostilePeer, ResetsInTheMiddleOfAReply) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "partial");
        std::this_thread::sleep_for(200ms);
        ResetOnClose(client);
    });
    EXPECT_EQ(BatchRun(server), kExitReply);

    ConnectTo(server);
    Send(QStringLiteral("go"));
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }));
    // What came before the reset stays, with the loss under it.
    const QString notice =
        QStringLiteral("partial\nConnection to 127.0.0.1:%1 lost\nConnection reset by peer")
            .arg(server.Port());
    EXPECT_TRUE(RunUntil([&] { return Result() == notice; })) << Result().toStdString();
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
}

TEST_F(HostilePeer, ClosesBeforeAnyReply) {
    LocalServer server([](int) {});
    EXPECT_EQ(BatchRun(server), kExitNoReply);  // the wait runs to its time-out

    ConnectTo(server);
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
    EXPECT_FALSE(Connected());
    EXPECT_EQ(Result(), QStringLiteral("Connection closed by 127.0.0.1:%1").arg(server.Port()));
}

// The peer reads the request, shuts its sending side and goes on reading: everything goes out
// before the close, and the close says so.
TEST_F(HostilePeer, HalfClosesAndKeepsReading) {
    std::promise<std::string> batchReceived;
    std::promise<std::string> windowReceived;
    int connections = 0;
    LocalServer server([&](int client) {
        std::string bytes = ReadAtLeast(client, 4);
        shutdown(client, SHUT_WR);
        bytes += ReadUntilClosed(client);
        (++connections == 1 ? batchReceived : windowReceived).set_value(bytes);
    });
    EXPECT_EQ(BatchRun(server), kExitNoReply);  // a close is no reply: the wait runs out
    EXPECT_EQ(batchReceived.get_future().get(), "hi\r\n");

    std::string payload(16 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('!' + ((i * 131) ^ (i >> 11)) % 94);
    ConnectTo(server);
    Send(QString::fromLatin1(payload));
    ASSERT_TRUE(RunUntil([&] { return !Connected(); }, 60s));
    EXPECT_EQ(Caption(window.ConnectButton), "Connect");
    EXPECT_EQ(Result(), QStringLiteral("Connection closed by 127.0.0.1:%1\nAll 16777216 bytes sent")
                            .arg(server.Port()));
    auto received = windowReceived.get_future();
    ASSERT_EQ(received.wait_for(Ample(30s)), std::future_status::ready);
    EXPECT_TRUE(received.get() == payload);
}

TEST_F(HostilePeer, StaysSilent) {
    LocalServer server([](int client) { ReadUntilClosed(client); });
    EXPECT_EQ(BatchRun(server), kExitNoReply);

    ConnectTo(server);
    Send(QStringLiteral("anyone?"));
    ::RunFor(window.conversation().Loop(), 300ms);
    EXPECT_TRUE(Connected());
    EXPECT_EQ(Result(), "Sent 7 bytes to 127.0.0.1:" + QString::number(server.Port()));
    Click(window.ConnectButton);
    EXPECT_EQ(window.conversation().CurrentPhase(), Conversation::Phase::kIdle);
}

// The service sends each byte once the test has seen the one before shown, so that each is a
// block of its own however the machine is loaded.
TEST_F(HostilePeer, DripsOneByteAtATime) {
    const std::string drip = "abcdefghij";
    LocalServer batchServer([&](int client) {
        for (const char c : drip)
            WriteAll(client, std::string(1, c));
    });
    EXPECT_EQ(BatchRun(batchServer), kExitReply);

    std::counting_semaphore<> nextByte(0);
    LocalServer server([&](int client) {
        for (const char c : drip) {
            if (!nextByte.try_acquire_for(10s)) return;
            WriteAll(client, std::string(1, c));
        }
    });
    ConnectTo(server);
    for (const char c : drip) {
        nextByte.release();
        if (c == drip.back()) break;  // the close follows the last at once
        const QString shown = QString(QLatin1Char(c)) + QLatin1Char('\n');
        ASSERT_TRUE(RunUntil([&] { return Result() == shown; })) << Result().toStdString();
    }
    ASSERT_TRUE(RunUntil([&] { return Caption(window.ConnectButton) == "Connect"; }));
    // The last byte, shown alone, and how the connection ended.
    const QString last = QStringLiteral("j\nConnection closed by 127.0.0.1:%1").arg(server.Port());
    EXPECT_TRUE(RunUntil([&] { return Result() == last; })) << Result().toStdString();
}

// The second part is sent once the test has seen the first shown.
TEST_F(HostilePeer, SplitsCharactersAcrossReadsAtEveryPosition) {
    const std::string stream = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // é € 😀
    const std::vector<std::size_t> characterStarts = {0, 2, 5};
    for (std::size_t split = 1; split < stream.size(); ++split) {
        LocalServer batchServer([&](int client) {
            WriteAll(client, stream.substr(0, split));
            WriteAll(client, stream.substr(split));
            ReadUntilClosed(client);
        });
        EXPECT_EQ(BatchRun(batchServer), kExitReply) << split;

        std::promise<void> firstShown;
        LocalServer server([&](int client) {
            WriteAll(client, stream.substr(0, split));
            firstShown.get_future().wait();
            WriteAll(client, stream.substr(split));
            ReadUntilClosed(client);
        });
        ConnectTo(server);
        std::size_t start = 0;
        for (const std::size_t s : characterStarts)
            start = s <= split ? s : start;
        // The characters that came whole with the first part, then the rest with the second.
        const QString first = QString::fromUtf8(stream.substr(0, start)) + "\n";
        const bool bFirstShown = RunUntil([&] { return Result() == first; });
        firstShown.set_value();
        EXPECT_TRUE(bFirstShown) << split << ": " << Result().toStdString();
        const QString expected = QString::fromUtf8(stream.substr(start)) + "\n";
        EXPECT_TRUE(RunUntil([&] { return Result() == expected; }))
            << split << ": " << Result().toStdString();
        Click(window.ConnectButton);
    }
}

TEST_F(HostilePeer, Floods100MiB) {
    const std::string chunk = Pattern(64 * 1024);
    LocalServer server([&](int client) {
        for (int i = 0; i < 1600; ++i) {
            if (!WriteAll(client, chunk)) return;  // the client has gone, or stopped reading
        }
        WriteAll(client, "END");
    });
    EXPECT_EQ(BatchRun(server), kExitReply);

    window.show();
    const long baseline = ResidentKiB();
    long peak = baseline;
    ConnectTo(server);
    ASSERT_TRUE(RunUntil(
        [&] {
            peak = std::max(peak, ResidentKiB());
            return Caption(window.ConnectButton) == "Connect";
        },
        60s));
    const QString end = QStringLiteral("END\nConnection closed by 127.0.0.1:%1").arg(server.Port());
    EXPECT_TRUE(RunUntil([&] { return Result().endsWith(end); }));
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer holds freed memory back on purpose
    EXPECT_LT(peak - baseline, 32 * 1024) << "KiB of growth";
#endif
}

// The peer takes nothing at first while the window sends 10 MiB, then reads it all.
TEST_F(HostilePeer, ReadsNothingWhileTheWindowSends10MiB) {
    const std::string payload = Pattern(10 * 1024 * 1024);
    std::promise<std::string> received;
    std::promise<void> handedOver;
    LocalServer server([&](int client) {
        handedOver.get_future().wait();
        received.set_value(ReadAtLeast(client, payload.size()));
        WriteAll(client, "done");
    });
    ConnectTo(server);
    for (std::size_t at = 0; at < payload.size(); at += 1'000'000)
        window.conversation().SendBytes(payload.substr(at, 1'000'000));
    handedOver.set_value();
    ASSERT_TRUE(RunUntil([&] { return Result().startsWith(QStringLiteral("done\n")); }, 60s))
        << Result().toStdString();
    auto bytes = received.get_future();
    ASSERT_EQ(bytes.wait_for(Ample(30s)), std::future_status::ready);
    const std::string got = bytes.get();
    EXPECT_EQ(got.size(), payload.size());
    EXPECT_TRUE(got == payload);
}

}  // namespace

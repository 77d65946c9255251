// -I: a session with the service from a terminal or a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "app/session_lines.h"
#include "tests/support/local_server.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/time_limits.h"

namespace {

using namespace std::chrono_literals;

ProgramRun Session(const LocalServer& server, std::vector<std::string> more, int input) {
    std::vector<std::string> arguments = {"-h", "127.0.0.1", "-p", std::to_string(server.Port()),
                                          "-I"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgram(KELVARO_BINARY, std::move(arguments), {}, {.input = input});
}

void WriteAllTo(int fd, std::string_view bytes) {
    for (ssize_t put; !bytes.empty() && (put = write(fd, bytes.data(), bytes.size())) > 0;)
        bytes.remove_prefix(static_cast<std::size_t>(put));
}

// A file of so many lines of 99 bytes and LF, for a session's standard input.
int LinesFile(std::size_t iLines) {
    char sPath[] = "/tmp/kelvaro-lines-XXXXXX";
    const int fd = mkstemp(sPath);
    unlink(sPath);
    const std::string line = std::string(99, 'x') + "\n";
    std::string all;
    for (std::size_t i = 0; i < iLines; ++i)
        all += line;
    WriteAllTo(fd, all);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// A service in the manner of redis, which answers each command line as it comes.
struct Answering {
    std::string received;
    std::mutex mutex;
    std::condition_variable came;
    LocalServer server{[this](int client) {
        for (std::string line; !(line = ReadLine(client)).empty();) {
            {
                const std::lock_guard lock(mutex);
                received += line;
            }
            came.notify_all();
            WriteAll(client, line.starts_with("PING") ? "+PONG\r\n" : "+OK\r\n");
        }
    }};
    // Waits, however long the machine takes, until the service has read so much.
    bool Received(std::size_t iBytes) {
        std::unique_lock lock(mutex);
        return came.wait_for(lock, Ample(30s), [&] { return received.size() >= iBytes; });
    }
};

// -I talks with the service from a terminal: each line goes out as Enter ends it, its LF as CR
// LF, and each answer is written out as it comes; Ctrl+D ends the input and, with -N, tells the
// service, whose close ends the session with status 0.
TEST(BatchRun, ASessionSendsEachLineAsItIsTyped) {
    Answering redis;
    Terminal terminal;
    std::promise<ProgramRun> ran;
    std::thread program([&] {
        ran.set_value(
            RunProgram(KELVARO_BINARY,
                       {"-h", "127.0.0.1", "-p", std::to_string(redis.server.Port()), "-I", "-N"},
                       {}, {.input = terminal.slave}));
    });
    terminal.Type("PING\n");
    EXPECT_TRUE(redis.Received(6));
    terminal.Type("SET a 1\n");
    EXPECT_TRUE(redis.Received(15));
    terminal.Type("\x04");
    program.join();
    const ProgramRun run = ran.get_future().get();
    redis.server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "+PONG\r\n+OK\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(redis.received, "PING\r\nSET a 1\r\n");
}

// A service that closes ends the session at once, though the input is still open: status 1 when
// nothing came back. No reply wait runs while the input is open.
TEST(BatchRun, ASessionEndsWhenTheServiceCloses) {
    LocalServer closing([](int) {});
    Terminal terminal;
    const ProgramRun run = Session(closing, {"-w", "3600"}, terminal.slave);
    EXPECT_EQ(run.status, kExitNoReply) << run.err;
    EXPECT_EQ(run.out, "");
}

// A service that takes the input slowly, but never stops taking it, gets all of it before the
// reply wait begins: the end of the input is not the end of the sending.
TEST(SessionRun, TheWholeInputGoesOutBeforeTheReplyWait) {
    constexpr std::size_t kLines = 30000;
    std::size_t iReceived = 0;
    LocalServer slow(
        [&](int client) {
            char chunk[4096];
            for (ssize_t got; (got = read(client, chunk, sizeof chunk)) > 0;) {
                iReceived += static_cast<std::size_t>(got);
                std::this_thread::sleep_for(4ms);
            }
        },
        4096);
    const int input = LinesFile(kLines);
    const ProgramRun run = Session(slow, {"-w", "500ms"}, input);
    close(input);
    slow.Stop();
    EXPECT_EQ(iReceived, kLines * 101);
    EXPECT_EQ(run.status, kExitNoReply);
    EXPECT_EQ(run.err, "");
}

// A service that takes nothing more ends the sending after the reply wait, in -i's words.
TEST(SessionRun, AServiceThatTakesNothingIsSaidAsForI) {
    std::promise<void> done;
    std::shared_future<void> bDone = done.get_future().share();
    LocalServer reading_nothing([&](int) { bDone.wait_for(Ample(60s)); }, 4096);
    const int input = LinesFile(40000);
    const ProgramRun run = Session(reading_nothing, {"-w", "300ms"}, input);
    done.set_value();
    close(input);
    reading_nothing.Stop();
    EXPECT_EQ(run.status, kExitNoReply);
    // Of all the bytes, when the input has been read to its end by then.
    EXPECT_TRUE(std::regex_match(run.err, std::regex("kelvaro: the service took [0-9]+ (of 4040000 "
                                                     "bytes|bytes of standard input), then "
                                                     "nothing for 300 ms\n")))
        << run.err;
}

// A service that closes its sending side ends the session while standard input is still open,
// and that is said: what was still to come goes nowhere.
TEST(SessionRun, AServiceThatClosesBeforeTheInputEndsIsSaid) {
    LocalServer closing(CloseWithoutReset);
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    WriteAllTo(input[1], "one line\n");
    const ProgramRun run = Session(closing, {}, input[0]);
    close(input[0]);
    close(input[1]);
    closing.Stop();
    EXPECT_EQ(run.status, kExitNoReply);
    EXPECT_TRUE(std::regex_match(run.err, std::regex("kelvaro: the service closed its sending side "
                                                     "before the end of standard input, which "
                                                     "ended the session \\((0|9) bytes of it read "
                                                     "and sent\\)\n")))
        << run.err;
}

// A stream without line ends moves as -i's bytes do: held no longer than the bound, every byte
// still going out, once.
TEST(SessionRun, ALineWithoutAnEndIsSentAsItComes) {
    constexpr std::size_t kBytes = 32 * SessionLines::kLongestLine;
    std::size_t iReceived = 0;
    std::promise<void> halfCame;
    std::shared_future<void> bHalf = halfCame.get_future().share();
    LocalServer counting([&](int client) {
        iReceived = ReadAtLeast(client, kBytes / 2).size();
        halfCame.set_value();
        iReceived += ReadAtLeast(client, kBytes - iReceived).size();
    });
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    // The second half is written once the first has reached the service: a run that held the
    // line until its end would never send it.
    bool bStreamed = false;
    std::thread writer([&] {
        const std::string sHalf(kBytes / 2, 'z');
        WriteAllTo(input[1], sHalf);
        bStreamed = bHalf.wait_for(Ample(30s)) == std::future_status::ready;
        WriteAllTo(input[1], sHalf);
        close(input[1]);
    });
    const ProgramRun run = Session(counting, {"-c", "n", "-w", "60"}, input[0]);
    writer.join();
    close(input[0]);
    counting.Stop();
    EXPECT_TRUE(bStreamed);
    EXPECT_EQ(iReceived, kBytes);
    EXPECT_EQ(run.err, "");
}

}  // namespace

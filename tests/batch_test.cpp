#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "tests/hex.h"
#include "tests/support/local_server.h"
#include "tests/support/run_program.h"
#include "tests/support/test_path.h"
#include "tests/support/time_limits.h"

namespace {

using namespace std::chrono_literals;

ProgramRun Kelvaro(std::vector<std::string> arguments) {
    return RunProgram(KELVARO_BINARY, std::move(arguments));
}

// A local service that runs the given handler and keeps what the client sent until it closed.
struct Peer {
    enum Behaviour { kReplies, kStaysSilent, kClosesAtOnce };

    explicit Peer(Behaviour behaviour)
        : server([this, behaviour](int client) {
              ++connections;
              if (behaviour == kClosesAtOnce) return;
              if (behaviour == kReplies) WriteAll(client, "reply\r\n");
              received = ReadUntilClosed(client);
          }) {}

    std::vector<std::string> Address() const {
        return {"-h", "127.0.0.1", "-p", std::to_string(server.Port())};
    }
    // What the client sent, once it has closed.
    std::string Received() {
        server.Stop();
        return received;
    }

    std::atomic<int> connections = 0;
    std::string received;
    LocalServer server;
};

// What a usage error says on standard error: the usage text, what was wrong if anything, and
// where to read more.
std::string UsageSaid(const std::string& detail = {}) {
    return std::string(kUsageText) + "\n" + (detail.empty() ? "" : detail + "\n") + kHelpHint +
           "\n";
}

// What "kelvaro foo bar" says after the usage text.
const std::string kFooBarSaid =
    "kelvaro: \"foo\" belongs to no option; only the text of -s goes on over several words";

std::vector<std::string> Join(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST(BatchRun, SendsTheTextOnceAndEndsOnTheFirstReply) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-s", "hi"}, Bytes("68 69 0D 0A")},
        {{"-c", "n", "-s", "hi"}, Bytes("68 69")},
        {{"-s", "hi", "-c", "N"}, Bytes("68 69")},
        {{"-c", "Y", "-S", "hi"}, Bytes("68 69 0D 0A")},
        {{"-s", "\xC3\xA9"}, Bytes("C3 A9 0D 0A")},
        {{"-s", "\xF0\x9F\x98\x80", "-c", "n"}, Bytes("F0 9F 98 80")},
        {{"-s", "a  b", "c"}, "a  b c\r\n"},
        {{"-c", "n"}, ""},
        {{"-c", "y"}, "\r\n"},
        {{"-s", ""}, "\r\n"},
        {{"-s", "hello", "", "world"}, "hello  world\r\n"},
        {{"-s", "", "hello"}, "hello\r\n"},
        // quoted data is data, even where it looks like options
        {{"-s", "x -h 127.0.0.2"}, "x -h 127.0.0.2\r\n"},
        {{"-s", "hello -p 1"}, "hello -p 1\r\n"},
        {{"-s", "x -c N"}, "x -c N\r\n"},
        {{"-s", "ls -s"}, "ls -s\r\n"},
        {{"-s", "  two  spaces  "}, "  two  spaces  \r\n"},
    };
    for (const auto& [arguments, bytes] : cases) {
        Peer peer(Peer::kReplies);
        const ProgramRun run = Kelvaro(Join(peer.Address(), arguments));
        const std::string context = testing::PrintToString(arguments);
        EXPECT_EQ(run.status, kExitReply) << context;
        EXPECT_EQ(run.out + run.err, "") << context;
        EXPECT_EQ(Hex(peer.Received()), Hex(bytes)) << context;
        EXPECT_EQ(peer.connections, 1) << context;
    }
}

TEST(BatchRun, ConnectsToExactlyTheCheckedAddress) {
    Peer peer(Peer::kReplies);
    const ProgramRun run =
        Kelvaro({"-h", "127.000.0.001", "-p", std::to_string(peer.server.Port()), "-s", "x"});
    EXPECT_EQ(run.status, kExitReply);
    EXPECT_EQ(peer.Received(), "x\r\n");
}

TEST(BatchRun, RefusesAnythingButFourNumbersWithoutConnecting) {
    Peer peer(Peer::kReplies);
    const std::string port = std::to_string(peer.server.Port());
    for (const std::string host : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "localhost", "1..2.3",
                                   "127.0.0.1.", "0x7f.0.0.1", "::1"}) {
        const ProgramRun run = Kelvaro({"-h", host, "-p", port, "-s", "x"});
        EXPECT_EQ(run.status, kExitBadAddress) << host;
        EXPECT_EQ(run.out + run.err, "") << host;
    }
    EXPECT_EQ(Kelvaro({"-p", port, "-s", "x"}).status, kExitBadAddress);
    EXPECT_EQ(Kelvaro({"-s", "x", "y"}).status, kExitBadAddress);
    EXPECT_EQ(peer.connections, 0);
}

// One line says which connection failed and why, with or without -v: the status alone does not
// tell a refused port from a missing -p.
TEST(BatchRun, EndsAtOnceWhenTheConnectionCannotBeMade) {
    const std::string refusing = std::to_string(RefusingPort());
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-p", refusing}, "127.0.0.1:" + refusing + ". Connection refused"},
        {{"-p", "0"}, "127.0.0.1:0. Invalid port 0"},
        {{}, "127.0.0.1:0. No port given (-p)"},
    };
    for (const auto& [port, said] : cases) {
        const ProgramRun run = Kelvaro(Join({"-h", "127.0.0.1", "-s", "x"}, port));
        EXPECT_EQ(run.status, kExitNoConnection) << said;
        EXPECT_EQ(run.out, "") << said;
        EXPECT_EQ(run.err, "kelvaro: Could not connect to " + said + "\n");
    }
}

TEST(BatchRun, PrintsTheUsageForAMisplacedWord) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-h", "127.0.0.1", "extra"},
         "\"extra\" after -h 127.0.0.1 belongs to no option; only "
         "the text of -s goes on over several words"},
        {{"-p", "x", "-s"}, "-p x: give a port from 1 to 65535"},
        {{"-p", "70000", "-s", "x"}, "-p 70000: give a port from 1 to 65535"},
        {{"-s", "x", "-c"}, "-c is the last word: give Y or N after it"},
        {{"127.0.0.1", "7007"},
         "127.0.0.1 7007: kelvaro takes the host by -h (an address) or -H "
         "(a name), and the port by -p: kelvaro -h 127.0.0.1 -p 7007 -s "
         "TEXT"},
        {{"-H", "localhost:7007", "-s", "x"},
         "-H localhost:7007: the port goes in -p: -H localhost -p 7007"},
    };
    for (const auto& [arguments, detail] : cases) {
        const ProgramRun run = Kelvaro(arguments);
        EXPECT_EQ(run.status, kExitUsage) << detail;
        EXPECT_EQ(run.err, UsageSaid("kelvaro: " + detail));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Kelvaro({"foo", "bar"}).err, UsageSaid(kFooBarSaid));
}

// The two runs that take the whole reply time-out.
TEST(BatchRun, EndsAfterTheTimeOutWhenNoReplyComes) {
    for (const auto behaviour : {Peer::kStaysSilent, Peer::kClosesAtOnce}) {
        Peer peer(behaviour);
        const auto started = std::chrono::steady_clock::now();
        const ProgramRun run = Kelvaro(Join(peer.Address(), {"-s", "hi"}));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(run.status, kExitNoReply);
        EXPECT_EQ(run.out + run.err, "");
        // A remote close before the reply does not end the wait.
        EXPECT_GE(took, std::chrono::milliseconds(4900));
        if (behaviour == Peer::kStaysSilent) {
            EXPECT_EQ(peer.Received(), "hi\r\n");
        }
    }
}

// A text that cannot be held: one line and a status of its own, not an abort.
TEST(BatchRun, RunningOutOfMemoryIsSaidInOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs far more memory than the limit allows";
#endif
    const std::string prlimit = "/usr/bin/prlimit";
    if (access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << "needs prlimit (util-linux)";
    // Sixteen words of 64 KiB: a mebibyte of text, which a mebibyte of heap cannot hold twice.
    std::vector<std::string> arguments = {
        "--data=1048576", KELVARO_BINARY, "-h", "127.0.0.1", "-p", "1", "-s"};
    arguments.insert(arguments.end(), 16, std::string(65535, 'x'));
    const ProgramRun run = RunProgram(prlimit, arguments);
    EXPECT_EQ(run.status, kExitOutOfMemory);
    EXPECT_EQ(run.err, "kelvaro: out of memory\n");
}

// Whether the reset lands before the connect is seen to complete or after, the connection was
// made and then lost, which a script sees as no reply. The runs go side by side: each waits out
// the reply time-out.
TEST(BatchRun, AServiceThatResetsAtOnceGetsOneStatus) {
    LocalServer server([](int client) { ResetOnClose(client); });
    std::vector<std::future<ProgramRun>> runs;
    for (int run = 0; run < 50; ++run) {
        runs.push_back(std::async(std::launch::async, [&server] {
            return Kelvaro({"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-s", "hi"});
        }));
    }
    std::map<int, int> statuses;
    for (auto& run : runs)
        ++statuses[run.get().status];
    EXPECT_EQ(statuses, (std::map<int, int>{{kExitNoReply, 50}}));
}

// A system call that fails is said as what happened: a send refused on a socket that still reads
// is the connection lost, not a service that took nothing; a poll that cannot run ends the run as
// memory run out, rather than spinning until the wait is over and calling it no reply.
TEST(BatchRun, AFailingSystemCallIsSaidAsWhatHappened) {
    const std::vector<std::string> preload = {"LD_PRELOAD=" FAILING_CALLS,
                                              "ASAN_OPTIONS=verify_asan_link_order=0"};
    for (const auto& [iError, said] : std::vector<std::pair<int, std::string>>{
             {ENOBUFS, "No buffer space available"}, {EPIPE, "Broken pipe"}}) {
        Peer peer(Peer::kStaysSilent);
        const ProgramRun run =
            RunProgram(KELVARO_BINARY, Join(peer.Address(), {"-s", "hi", "-w", "1"}),
                       Join(preload, {"KELVARO_TEST_SEND_FAILS_AT=4",
                                      "KELVARO_TEST_SEND_ERROR=" + std::to_string(iError)}));
        EXPECT_EQ(run.status, kExitNoReply) << said;
        EXPECT_EQ(run.err,
                  "kelvaro: 0 of 4 bytes sent when the connection was lost: " + said + "\n");
    }
    Peer peer(Peer::kReplies);
    const ProgramRun run =
        RunProgram(KELVARO_BINARY, Join(peer.Address(), {"-s", "hi"}),
                   Join(preload, {"KELVARO_TEST_POLL_ERROR=" + std::to_string(ENOMEM)}));
    EXPECT_EQ(run.status, kExitOutOfMemory);
    EXPECT_EQ(run.err, "kelvaro: out of memory\n");
}

// -o prints every byte received, exactly as it came and nothing else; -a reads on until the
// service closes; -w sets the reply wait.
TEST(BatchRun, PrintsTheReplyAndWaitsAsAsked) {
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::function<void(int client)> service;
        int status;
        std::string out;
    };
    // The body comes only once the client has closed: it can never join the first block.
    const auto headersThenBodyLate = [](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "HTTP/1.0 200 OK\r\n\r\n");
        ReadUntilClosed(client);
        WriteAll(client, "body");
    };
    const auto headersThenBody = [](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "HTTP/1.0 200 OK\r\n\r\n");
        WriteAll(client, "body");
    };
    const std::vector<Case> cases = {
        {"+PONG byte for byte",
         {"-o", "-s", "PING"},
         [](int client) {
             ReadAtLeast(client, 6);
             WriteAll(client, "+PONG\r\n");
             ReadUntilClosed(client);
         },
         kExitReply,
         "+PONG\r\n"},
        {"every byte value",
         {"-s", "x", "-o"},
         [&](int client) {
             WriteAll(client, allBytes);
             ReadUntilClosed(client);
         },
         kExitReply,
         allBytes},
        {"the first block alone without -a",
         {"-o", "-s", "GET"},
         headersThenBodyLate,
         kExitReply,
         "HTTP/1.0 200 OK\r\n\r\n"},
        {"every block until the close",
         {"-s", "GET", "-a", "-o"},
         headersThenBody,
         kExitReply,
         "HTTP/1.0 200 OK\r\n\r\nbody"},
        {"a close with nothing received", {"-a", "-s", "x"}, [](int) {}, kExitNoReply, ""},
        {"a short wait on a silent service",
         {"-s", "x", "-w", "200ms"},
         [](int client) { ReadUntilClosed(client); },
         kExitNoReply,
         ""},
        // The wait is long enough for the first block to come on a loaded machine.
        {"-a ends when the wait passes with nothing new",
         {"-a", "-o", "-w", "3", "-s", "x"},
         [](int client) {
             WriteAll(client, "one");
             ReadUntilClosed(client);
         },
         kExitReply,
         "one"},
    };
    for (const Case& test : cases) {
        LocalServer server(test.service);
        const ProgramRun run =
            Kelvaro(Join({"-h", "127.0.0.1", "-p", std::to_string(server.Port())}, test.options));
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(Hex(run.out), Hex(test.out)) << test.name;
        EXPECT_EQ(run.err, "") << test.name;
    }
}

// Standard output that cannot take the reply ends the run with status 7: a full device says so
// in one line, a reader that has gone away ends it quietly, and never by SIGPIPE.
TEST(BatchRun, AnOutputThatFailsEndsTheRun) {
    LocalServer server([](int client) {
        for (int block = 0; block < 20; ++block) {
            WriteAll(client, std::string(1000, 'r'));
            std::this_thread::sleep_for(10ms);
        }
    });
    const std::vector<std::string> arguments = {
        "-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-a", "-o", "-s", "x"};
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const ProgramRun toFull = RunProgram(KELVARO_BINARY, arguments, {}, {.output = full});
    close(full);
    EXPECT_EQ(toFull.status, kExitOutputFailed);
    EXPECT_EQ(toFull.err,
              "kelvaro: cannot write the reply to standard output: No space left on "
              "device\n");

    int closedPipe[2];
    ASSERT_EQ(pipe2(closedPipe, O_CLOEXEC), 0);
    close(closedPipe[0]);
    const ProgramRun toClosedPipe =
        RunProgram(KELVARO_BINARY, arguments, {}, {.output = closedPipe[1]});
    close(closedPipe[1]);
    EXPECT_EQ(toClosedPipe.status, kExitOutputFailed);
    EXPECT_EQ(toClosedPipe.err, "");

    // Standard error that has gone away ends nothing: the run ends with its own status.
    ASSERT_EQ(pipe2(closedPipe, O_CLOEXEC), 0);
    close(closedPipe[0]);
    const ProgramRun withoutItsError =
        RunProgram(KELVARO_BINARY,
                   {"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-a", "-v", "-s", "x"},
                   {}, {.error = closedPipe[1]});
    close(closedPipe[1]);
    EXPECT_EQ(withoutItsError.status, kExitReply);
}

// -e sends any byte the escapes write; -i sends standard input byte for byte, an empty one as an
// empty text; standard input that cannot be read ends the run with status 8.
TEST(BatchRun, SendsEscapedBytesAndStandardInput) {
    {
        Peer peer(Peer::kReplies);
        const ProgramRun run =
            Kelvaro(Join(peer.Address(), {"-e", "-c", "n", "-s", "a\\x00b\\xff\\r\\n"}));
        EXPECT_EQ(run.status, kExitReply);
        EXPECT_EQ(Hex(peer.Received()), "61 00 62 FF 0D 0A");
    }
    std::string binary(1024 * 1024, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) >> 3);
    const std::string file = TestPath("input");
    for (const auto& [input, options, sent] :
         std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
             {binary, {"-i", "-c", "n"}, binary},
             {"", {"-i", "-c", "n"}, ""},
             {"PING\n", {"-i"}, "PING\n\r\n"},
         }) {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(input.data(), 1, input.size(), out);
        std::fclose(out);
        const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        std::string received;
        // Answers once everything has come, so that the run cannot end before.
        LocalServer server([&, expected = sent.size()](int client) {
            received = ReadAtLeast(client, expected);
            WriteAll(client, "ok");
            ReadUntilClosed(client);
        });
        const ProgramRun run = RunProgram(
            KELVARO_BINARY, Join({"-h", "127.0.0.1", "-p", std::to_string(server.Port())}, options),
            {}, {.input = in});
        close(in);
        server.Stop();
        EXPECT_EQ(run.status, kExitReply) << input.size();
        EXPECT_TRUE(received == sent) << input.size();
    }
    const int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Peer peer(Peer::kReplies);
    const ProgramRun unreadable =
        RunProgram(KELVARO_BINARY, Join(peer.Address(), {"-i"}), {}, {.input = folder});
    close(folder);
    EXPECT_EQ(unreadable.status, kExitInputFailed);
    EXPECT_EQ(unreadable.err, "kelvaro: cannot read standard input: Is a directory\n");
    EXPECT_EQ(peer.connections, 0);
}

// Standard input from a pipe that another program writes as it goes: the run connects first and
// sends what it has read before the input ends; what is said with -v tells the send once, whole.
TEST(BatchRun, SendsStandardInputAsItIsRead) {
    std::promise<void> firstCame;
    const std::shared_future<void> bFirstCame = firstCame.get_future().share();
    std::string received;
    LocalServer server([&](int client) {
        received = ReadAtLeast(client, 5);
        firstCame.set_value();
        received += ReadAtLeast(client, 13 - received.size());
        WriteAll(client, "done\r\n");
        ReadUntilClosed(client);
    });
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    // The rest is written only once the first part has reached the service, however long that
    // takes: a run that read its input to the end first would never send it.
    bool bStreamed = false;
    std::thread writer([&] {
        (void)!write(input[1], "first", 5);
        bStreamed = bFirstCame.wait_for(Ample(30s)) == std::future_status::ready;
        (void)!write(input[1], "second", 6);
        close(input[1]);
    });
    const ProgramRun run = RunProgram(
        KELVARO_BINARY, {"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-i", "-v"}, {},
        {.input = input[0]});
    writer.join();
    close(input[0]);
    server.Stop();
    EXPECT_TRUE(bStreamed);
    EXPECT_EQ(run.status, kExitReply);
    EXPECT_EQ(received, "firstsecond\r\n");
    const std::string sWhere = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_NE(run.err.find("kelvaro: Sent 13 bytes to " + sWhere + "\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("kelvaro: Sent"), run.err.rfind("kelvaro: Sent")) << run.err;
}

// A service that takes nothing holds the reading of standard input back: of 64 MiB written into
// the pipe, the writer can hand over only what the run's bounded buffer, the socket's and the
// pipe's hold until the service reads. Then every byte arrives.
TEST(BatchRun, AServiceThatReadsNothingHoldsTheInputBack) {
    constexpr std::size_t kInput = 64 * 1024 * 1024;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::size_t iReceived = 0;
    LocalServer server([&](int client) {
        released.wait();
        iReceived = ReadUntilClosed(client).size();
    });
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    std::atomic<std::size_t> iWritten = 0;
    std::thread writer([&] {
        const std::string chunk(64 * 1024, 'x');
        while (iWritten < kInput) {
            const ssize_t put = write(input[1], chunk.data(), chunk.size());
            if (put <= 0) break;
            iWritten += static_cast<std::size_t>(put);
        }
        close(input[1]);
    });
    std::promise<ProgramRun> ran;
    std::thread program([&] {
        ran.set_value(RunProgram(KELVARO_BINARY,
                                 {"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-i",
                                  "-c", "n", "-N", "-a", "-w", "60"},
                                 {}, {.input = input[0]}));
    });
    // Wait until the writer is held: the amount written stays the same while the loop turns.
    std::size_t iHeld = 0;
    for (const auto giveUp = std::chrono::steady_clock::now() + Ample(30s);
         std::chrono::steady_clock::now() < giveUp;) {
        iHeld = iWritten;
        std::this_thread::sleep_for(200ms);
        if (iWritten == iHeld && iHeld > 0) break;
    }
    EXPECT_LT(iHeld, 24u * 1024 * 1024);
    release.set_value();
    writer.join();
    program.join();
    close(input[0]);
    const ProgramRun run = ran.get_future().get();
    server.Stop();
    EXPECT_EQ(run.status, kExitNoReply) << run.err;
    EXPECT_EQ(iReceived, kInput);
}

// A service that rejects a request that is too long: it reads a little, answers and resets while
// most of the text is still on its way. The answer is the reply.
TEST(BatchRun, AnAnswerThatComesWithAResetIsAReply) {
    LocalServer server(
        [](int client) {
            ReadAtLeast(client, 1000);
            WriteAll(client, "ERR request too long\r\n");
            ResetOnClose(client);
        },
        4096);
    // 1.4 MB, in arguments that each stay under the system's limit for one.
    std::vector<std::string> arguments = {"-h", "127.0.0.1", "-p", std::to_string(server.Port()),
                                          "-s"};
    for (int i = 0; i < 14; ++i)
        arguments.push_back(std::string(100'000, 'x'));
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(Kelvaro(arguments).status, kExitReply) << run;
}

// A descriptor the program was started without is never taken by the connection, so nothing
// meant for standard output or error reaches the service; a run that needs the missing one says
// so before connecting.
TEST(BatchRun, AStandardDescriptorLeftClosedIsNeverTheConnection) {
    constexpr int kClosed = ProgramIo::kClosed;
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    struct Case {
        const char* name;
        ProgramIo io;
        std::vector<std::string> options;
        int status;
        std::string err;
        std::string received;  // "-" for no connection at all
    };
    const std::vector<Case> cases = {
        {"standard output closed, -o",
         {.output = kClosed},
         {"-o", "-s", "PING"},
         kExitOutputFailed,
         "kelvaro: standard output is closed, so nothing can take the reply (-o)\n",
         "-"},
        {"standard output closed", {.output = kClosed}, {"-s", "PING"}, kExitReply, "", "PING\r\n"},
        {"standard error closed, output failing",
         {.output = full, .error = kClosed},
         {"-o", "-s", "PING"},
         kExitOutputFailed,
         "",
         "PING\r\n"},
        {"standard input closed, -i",
         {.input = kClosed},
         {"-i"},
         kExitInputFailed,
         "kelvaro: standard input is closed, so there is nothing to send (-i)\n",
         "-"},
        {"all three closed, -a",
         {.input = kClosed, .output = kClosed, .error = kClosed},
         {"-a", "-s", "PING"},
         kExitReply,
         "",
         "PING\r\n"},
    };
    for (const Case& test : cases) {
        Peer peer(Peer::kReplies);
        const ProgramRun run = RunProgram(KELVARO_BINARY, Join(peer.Address(), test.options),
                                          {"PATH=/usr/bin:/bin"}, test.io);
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(run.err, test.err) << test.name;
        EXPECT_EQ(test.received == "-" ? "-" : peer.Received(), test.received) << test.name;
        EXPECT_EQ(peer.connections, test.received == "-" ? 0 : 1) << test.name;
    }
    close(full);
}

// A text of 16 MiB from standard input, which the system cannot take at once.
struct LargeInput {
    std::string bytes = std::string(16 * 1024 * 1024, '\0');
    std::string file = TestPath("large-input");

    LargeInput() {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919) >> 5);
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ProgramRun SendTo(const LocalServer& server, std::vector<std::string> options) const {
        const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const ProgramRun run = RunProgram(
            KELVARO_BINARY,
            Join({"-h", "127.0.0.1", "-p", std::to_string(server.Port()), "-i", "-c", "n"},
                 options),
            {}, {.input = in});
        close(in);
        return run;
    }
};

// The reply wait starts once the text has all been handed to the system: a service that takes it
// slowly gets all of it, one that stops taking it ends the run with a word on how far it got, and
// one that answers before the end ends the run with a word on how much went out.
TEST(BatchRun, TheReplyWaitStartsOnceTheTextHasGoneOut) {
    const LargeInput input;
    constexpr std::size_t kMiB = 1024 * 1024;
    {
        // 128 KiB every 50 ms: longer in all than the wait of 5 s, but never still for a
        // hundredth of it, so that a loaded machine's pauses do not make it still for as long.
        std::string received;
        LocalServer slow(
            [&](int client) {
                for (std::string piece; !(piece = ReadAtLeast(client, kMiB / 8)).empty();) {
                    received += piece;
                    std::this_thread::sleep_for(50ms);
                }
            },
            4096);
        const ProgramRun run = input.SendTo(slow, {"-w", "5"});
        slow.Stop();
        EXPECT_EQ(run.status, kExitNoReply);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(received == input.bytes) << received.size();
    }
    std::promise<void> done;
    const std::shared_future<void> runEnded = done.get_future().share();
    LocalServer stalling(
        [&](int client) {
            ReadAtLeast(client, kMiB);
            runEnded.wait();
        },
        4096);
    const ProgramRun stalled = input.SendTo(stalling, {"-w", "200ms"});
    done.set_value();
    EXPECT_EQ(stalled.status, kExitNoReply);
    EXPECT_TRUE(std::regex_match(
        stalled.err,
        std::regex("kelvaro: the service took \\d+ of 16777216 bytes, then nothing for 200 ms\n")))
        << stalled.err;

    LocalServer greeting(
        [](int client) {
            WriteAll(client, "220 ready\r\n");
            ReadUntilClosed(client);
        },
        4096);
    const ProgramRun greeted = input.SendTo(greeting, {"-o"});
    EXPECT_EQ(greeted.status, kExitReply);
    EXPECT_EQ(greeted.out, "220 ready\r\n");
    EXPECT_TRUE(std::regex_match(
        greeted.err,
        std::regex("kelvaro: \\d+ of 16777216 bytes sent when the reply ended the run\n")))
        << greeted.err;
}

// A service that closes its sending side and goes on reading gets the whole text; the run ends
// as for any close (no reply: by the reply wait, which is long enough for the text to go out on a
// loaded machine), and at once with -a.
TEST(BatchRun, AServiceThatClosesItsSendingSideGetsTheWholeText) {
    const LargeInput input;
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-w", "10"}, {"-a"}}) {
        std::string received;
        LocalServer halfClosing([&](int client) {
            received = ReadAtLeast(client, 4);
            shutdown(client, SHUT_WR);
            received += ReadUntilClosed(client);
        });
        const ProgramRun run = input.SendTo(halfClosing, options);
        halfClosing.Stop();
        EXPECT_EQ(run.status, kExitNoReply) << options[0];
        EXPECT_EQ(run.err, "") << options[0];
        EXPECT_TRUE(received == input.bytes) << received.size();
    }
}

// Standard descriptors that a parent left non-blocking: a reader that is behind is waited for,
// and so is input that has not all come yet.
TEST(BatchRun, NonBlockingStandardDescriptorsAreWaitedFor) {
    const std::string reply = Pattern(1024 * 1024);
    LocalServer streaming([&](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, reply);
    });
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    fcntl(output[1], F_SETFL, fcntl(output[1], F_GETFL) | O_NONBLOCK);
    std::string printed;
    // Reads only once the pipe is full, so that the program meets a pipe that takes nothing.
    std::thread reader([&] {
        for (int held = 0; held < 65536;) {
            std::this_thread::sleep_for(1ms);
            ioctl(output[0], FIONREAD, &held);
        }
        printed = program_detail::ReadAll(output[0]);
    });
    const ProgramRun run = RunProgram(
        KELVARO_BINARY,
        {"-h", "127.0.0.1", "-p", std::to_string(streaming.Port()), "-a", "-o", "-s", "x"}, {},
        {.output = output[1]});
    close(output[1]);
    reader.join();
    EXPECT_EQ(run.status, kExitReply);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(printed == reply) << printed.size();

    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(write(input[1], "PI", 2), 2);
    std::thread writer([&] {
        std::this_thread::sleep_for(100ms);
        (void)!write(input[1], "NG", 2);
        close(input[1]);
    });
    Peer peer(Peer::kReplies);
    const ProgramRun fromInput =
        RunProgram(KELVARO_BINARY, Join(peer.Address(), {"-i"}), {}, {.input = input[0]});
    writer.join();
    close(input[0]);
    EXPECT_EQ(fromInput.status, kExitReply);
    EXPECT_EQ(peer.Received(), "PING\r\n");
}

// -H takes any host the window takes, looked up as there; a text that is no host ends the run
// with status 3 before anything is tried, said in one line. -h's address check is said with -v.
TEST(BatchRun, TakesAnyHostTheWindowTakesWithH) {
    Peer peer(Peer::kReplies);
    const std::string port = std::to_string(peer.server.Port());
    for (const std::string host : {"localhost", "LocalHost.", "127.000.0.001"}) {
        EXPECT_EQ(Kelvaro({"-H", host, "-p", port, "-s", "x"}).status, kExitReply) << host;
    }
    EXPECT_EQ(peer.connections, 3);
    // A control character is said as an escape, never sent to the terminal as it is.
    for (const auto& [host, said] : std::vector<std::pair<std::string, std::string>>{
             {"127.1", "127.1"},
             {"", ""},
             {"1.2.3.4.5", "1.2.3.4.5"},
             {std::string("a\x01") + "b", "a\\x01b"}}) {
        const ProgramRun run = Kelvaro({"-H", host, "-p", port, "-s", "x"});
        EXPECT_EQ(run.status, kExitBadAddress) << host;
        EXPECT_TRUE(run.err.starts_with("kelvaro: \"" + said + "\" is not a host name or address."))
            << run.err;
    }
    EXPECT_EQ(Kelvaro({"-h", "localhost", "-p", port, "-s", "x", "-v"}).err,
              "kelvaro: \"localhost\" is not an address. Give four numbers from 0 to 255 joined "
              "by dots, or a name with -H.\n");
    EXPECT_EQ(peer.connections, 3);

    try {
        LocalServer ipv6([](int client) { WriteAll(client, "reply"); }, 0, true);
        for (const std::string host : {"::1", "[::1]"}) {
            EXPECT_EQ(Kelvaro({"-H", host, "-p", std::to_string(ipv6.Port()), "-s", "x"}).status,
                      kExitReply)
                << host;
        }
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
}

// -N ends the sending side once the text has gone out, as the service's end of input: a service
// that answers at the end of its input answers, and -a ends with the close that follows.
TEST(BatchRun, EndsTheInputWithN) {
    LocalServer counting([](int client) {
        const std::string input = ReadUntilClosed(client);
        WriteAll(client, std::to_string(input.size()) + "\n");
    });
    const std::vector<std::string> address = {"-h", "127.0.0.1", "-p",
                                              std::to_string(counting.Port())};
    const ProgramRun counted = Kelvaro(Join(address, {"-N", "-c", "n", "-s", "hello", "-o"}));
    EXPECT_EQ(counted.status, kExitReply);
    EXPECT_EQ(counted.out, "5\n");
    const ProgramRun all = Kelvaro(Join(address, {"-N", "-a", "-o", "-s", "hello"}));
    EXPECT_EQ(all.status, kExitReply);
    EXPECT_EQ(all.out, "7\n");
    EXPECT_EQ(Kelvaro(Join(address, {"-s", "hello", "-w", "200ms"})).status, kExitNoReply);
}

// -v says each thing that happens in one line on standard error, in the window's words; standard
// output carries the reply alone, as it would without it.
TEST(BatchRun, SaysWhatHappensWithV) {
    struct Case {
        const char* name;
        std::function<void(int client)> service;  // none: a port where nothing listens
        std::vector<std::string> options;
        int status;
        std::vector<std::string> said;  // %W stands for host:port
    };
    const std::vector<Case> cases = {
        {"a reply",
         [](int client) {
             ReadAtLeast(client, 4);
             WriteAll(client, "ok\r\n");
             ReadUntilClosed(client);
         },
         {"-o"},
         kExitReply,
         {"Connecting to %W\u2026", "Connected to %W", "Sent 4 bytes to %W", "Received 4 bytes"}},
        {"refused",
         nullptr,
         {},
         kExitNoConnection,
         {"Connecting to %W\u2026", "Could not connect to %W. Connection refused"}},
        {"no reply",
         [](int client) { ReadUntilClosed(client); },
         {"-w", "200ms"},
         kExitNoReply,
         {"Connecting to %W\u2026", "Connected to %W", "Sent 4 bytes to %W",
          "No reply within 200 ms"}},
        // The close is seen within the wait however loaded the machine is.
        {"closed",
         [](int client) { ReadAtLeast(client, 4); },
         {"-w", "10"},
         kExitNoReply,
         {"Connecting to %W\u2026", "Connected to %W", "Sent 4 bytes to %W",
          "Connection closed by %W", "No reply within 10 s"}},
    };
    for (const Case& test : cases) {
        std::unique_ptr<LocalServer> server;
        if (test.service) server = std::make_unique<LocalServer>(test.service);
        const int port = server ? server->Port() : RefusingPort();
        const std::string where = "127.0.0.1:" + std::to_string(port);
        const ProgramRun run = RunProgram(
            KELVARO_BINARY,
            Join({"-h", "127.0.0.1", "-p", std::to_string(port), "-v", "-s", "hi"}, test.options),
            {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
        std::vector<std::string> said;
        for (std::string line : test.said) {
            if (const std::size_t at = line.find("%W"); at != std::string::npos) {
                line.replace(at, 2, where);
            }
            said.push_back("kelvaro: " + line);
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < run.err.size();) {
            const std::size_t end = run.err.find('\n', at);
            lines.push_back(run.err.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(lines, said) << test.name << ": " << run.err;
        EXPECT_EQ(run.out, test.options == std::vector<std::string>{"-o"} ? "ok\r\n" : "")
            << test.name;
    }
}

// A terminal whose character set is not UTF-8 gets kelvaro's own marks in ASCII, rather than bytes
// it would show as mojibake; a UTF-8 one gets them as they are written.
TEST(BatchRun, WritesItsOwnMarksAsTheLocaleShowsThem) {
    const int port = RefusingPort();
    const std::vector<std::string> tooLong = {
        "-h", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "-p", "1", "-v", "-s", "x"};
    const struct {
        std::string sLocale;
        std::string sEllipsis;
    } cases[] = {{"LC_ALL=C", "..."},
                 {"LANG=POSIX", "..."},
                 {"LANG=C.UTF-8", "\u2026"},
                 {"LC_ALL=C.UTF-8", "\u2026"},
                 {"LC_CTYPE=C.UTF-8", "\u2026"}};
    for (const auto& test : cases) {
        const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", test.sLocale};
        const ProgramRun refused = RunProgram(
            KELVARO_BINARY, {"-h", "127.0.0.1", "-p", std::to_string(port), "-v", "-s", "x"},
            environment);
        EXPECT_TRUE(refused.err.starts_with(
            "kelvaro: Connecting to 127.0.0.1:" + std::to_string(port) + test.sEllipsis + "\n"))
            << test.sLocale << ": " << refused.err;
        const ProgramRun cut = RunProgram(KELVARO_BINARY, tooLong, environment);
        EXPECT_TRUE(cut.err.starts_with("kelvaro: \"aaaaaaaaaaaaaaaaaaaa" + test.sEllipsis +
                                        "\" is not an address."))
            << test.sLocale << ": " << cut.err;
    }
}

// A run in German says its own sentences in German, the reasons the system gives in the system's
// words for that language; in the C locale every sentence is the English one. LANGUAGE picks the
// language as it does for every gettext program, without a German locale having to be made.
TEST(BatchRun, SaysItsSentencesInTheLocalesLanguage) {
    const int port = RefusingPort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    const struct {
        std::vector<std::string> environment;
        std::string sConnecting;
        std::string sFailed;
        std::string sNotAnOption;
        std::string sStatuses;  // a heading of --help
    } cases[] = {
        {{"LC_ALL=C"},
         "Connecting to " + where + "...",
         "Could not connect to " + where + ". ",
         "-x is not an option",
         "Exit status:"},
        {{"LC_ALL=C", "LANGUAGE=de"},
         "Connecting to " + where + "...",
         "Could not connect to " + where + ". ",
         "-x is not an option",
         "Exit status:"},
        {{"LC_ALL=C.UTF-8", "LANGUAGE=de"},
         "Verbindung mit " + where + " wird hergestellt\u2026",
         "Keine Verbindung mit " + where + " m\u00f6glich. ",
         "-x ist keine Option",
         "Exit-Status:"},
    };
    for (const auto& test : cases) {
        std::vector<std::string> environment = test.environment;
        environment.push_back("PATH=/usr/bin:/bin");
        const ProgramRun run = RunProgram(
            KELVARO_BINARY, {"-h", "127.0.0.1", "-p", std::to_string(port), "-v", "-s", "x"},
            environment);
        EXPECT_TRUE(
            run.err.starts_with("kelvaro: " + test.sConnecting + "\nkelvaro: " + test.sFailed))
            << run.err;
        EXPECT_EQ(run.status, kExitNoConnection);
        const ProgramRun usage = RunProgram(KELVARO_BINARY, {"-x", "y"}, environment);
        EXPECT_NE(usage.err.find("\nkelvaro: " + test.sNotAnOption + "\n"), std::string::npos)
            << usage.err;
        const ProgramRun help = RunProgram(KELVARO_BINARY, {"--help"}, environment);
        EXPECT_NE(help.out.find("\n" + test.sStatuses + "\n"), std::string::npos) << help.out;
    }
}

// In a German locale as a system has it: a UTF-8 terminal gets the German as it is written, one
// of another character set gets it in ASCII, as its locale spells the letters beyond it.
TEST(BatchRun, SpeaksGermanInAGermanLocaleOfEitherCharacterSet) {
    const int port = RefusingPort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    const struct {
        const char* sLocale;
        std::string sSaid;
    } cases[] = {
        {"de_DE.UTF-8", "kelvaro: Verbindung mit " + where +
                            " wird hergestellt\u2026\nkelvaro: Keine Verbindung mit " + where +
                            " m\u00f6glich. "},
        {"de_DE.ISO-8859-1", "kelvaro: Verbindung mit " + where +
                                 " wird hergestellt...\nkelvaro: Keine Verbindung mit " + where +
                                 " moeglich. "},
    };
    int iRun = 0;
    for (const auto& test : cases) {
        if (locale_t locale = newlocale(LC_ALL_MASK, test.sLocale, nullptr)) {
            freelocale(locale);
        } else {
            continue;
        }
        ++iRun;
        const ProgramRun run = RunProgram(
            KELVARO_BINARY, {"-h", "127.0.0.1", "-p", std::to_string(port), "-v", "-s", "x"},
            {"PATH=/usr/bin:/bin", std::string("LC_ALL=") + test.sLocale});
        EXPECT_TRUE(run.err.starts_with(test.sSaid)) << test.sLocale << ": " << run.err;
    }
    if (iRun == 0) GTEST_SKIP() << "needs the de_DE locales (locales: localedef -i de_DE)";
}

// What -v says comes in the order it happened: a send is over before the answer to it arrives,
// even when the loop finds the two in the same turn, as it often does against a quick service.
TEST(BatchRun, SaysTheSendBeforeTheReplyToIt) {
    LocalServer echo([](int client) {
        const std::string request = ReadAtLeast(client, 4);
        WriteAll(client, request);
        ReadUntilClosed(client);
    });
    int iOutOfOrder = 0;
    for (int i = 0; i < 300; ++i) {
        const ProgramRun run =
            Kelvaro({"-h", "127.0.0.1", "-p", std::to_string(echo.Port()), "-v", "-s", "hi"});
        ASSERT_EQ(run.status, kExitReply) << run.err;
        if (run.err.find("Received") < run.err.find("Sent")) ++iOutOfOrder;
    }
    EXPECT_EQ(iOutOfOrder, 0);
}

// --help and --version, as the only word, are what every command-line tool means by them; a
// usage error says where every option is told.
TEST(BatchRun, HelpTellsEveryOptionAndStatus) {
    const ProgramRun help = Kelvaro({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with(std::string(kUsageText) + "\n")) << help.out;
    for (const std::string option :
         {"-h", "-H",     "-p",    "-c",         "-s",     "-e",       "-i", "-I",
          "-o", "-a",     "-w",    "-N",         "-v",     "-t",       "-n", "-k",
          "-f", "--cert", "--key", "--starttls", "--help", "--version"}) {
        EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << option;
    }
    for (int status = 0; status <= 9; ++status) {
        EXPECT_NE(help.out.find("\n  " + std::to_string(status) + "  "), std::string::npos)
            << status;
    }
    const ProgramRun version = Kelvaro({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvaro 0.1.0\n");
    EXPECT_EQ(Kelvaro({"--help", "--version"}).err, UsageSaid("kelvaro: --help is given alone"));
}

// Without a display, or without the window's module, the window cannot open: the program says
// why and ends; it never crashes or hangs.
// A build without Qt has no window: window mode says so in one line, whatever the display, and a
// usage error is the text alone.
TEST(WindowLoading, ABuildWithoutAWindowSaysSo) {
    if (KELVARO_HAS_WINDOW) GTEST_SKIP() << "this build has the window";
    for (const std::string display : {"DISPLAY=:65000", "QT_QPA_PLATFORM=offscreen"}) {
        const ProgramRun window = RunProgram(KELVARO_BINARY, {}, {display});
        EXPECT_EQ(window.status, kExitNoWindow);
        EXPECT_EQ(window.err,
                  "kelvaro: this build has no window; give two or more words for batch mode\n");
        const ProgramRun usage = RunProgram(KELVARO_BINARY, {"foo", "bar"}, {display});
        EXPECT_EQ(usage.status, kExitUsage);
        EXPECT_EQ(usage.err, UsageSaid(kFooBarSaid));
    }
}

TEST(WindowLoading, SaysWhyTheWindowCannotOpen) {
    if (!KELVARO_HAS_WINDOW) GTEST_SKIP() << "this build has no window";
    const std::string noDisplay = "PATH=/usr/bin:/bin";
    const std::string deadDisplay = "DISPLAY=:65000";
    const ProgramRun withoutDisplay = RunProgram(KELVARO_BINARY, {}, {noDisplay});
    EXPECT_EQ(withoutDisplay.status, kExitNoWindow);
    EXPECT_EQ(withoutDisplay.err,
              "kelvaro: no display to open the window on (DISPLAY is not set)\n");

    const ProgramRun unreachable =
        RunProgram(KELVARO_BINARY, {"one-word"}, {noDisplay, deadDisplay});
    EXPECT_EQ(unreachable.status, kExitNoWindow);
    // One line of the program's own, none of Qt's advice about plugins.
    EXPECT_EQ(unreachable.err,
              "kelvaro: cannot open the window (DISPLAY=:65000): could not connect to display "
              ":65000\n");
    // A usage error stays one whatever the display: the text alone and the usage status.
    const ProgramRun usageUnshown =
        RunProgram(KELVARO_BINARY, {"foo", "bar"}, {noDisplay, deadDisplay});
    EXPECT_EQ(usageUnshown.status, kExitUsage);
    EXPECT_EQ(usageUnshown.err, UsageSaid(kFooBarSaid));

    // A start that Qt aborts because the environment made its warnings fatal shows the warning.
    const ProgramRun fatalWarning = RunProgram(
        KELVARO_BINARY, {}, {noDisplay, "QT_QPA_PLATFORM=offscreen", "QT_FATAL_WARNINGS=1"});
    EXPECT_NE(fatalWarning.status, 0);
    EXPECT_NE(fatalWarning.err.find("XDG_RUNTIME_DIR not set"), std::string::npos)
        << fatalWarning.err;

    // A copy of the executable with no module beside it.
    const std::string folder = TestPath("alone/bin");
    const std::string alone = folder + "/kelvaro";
    ASSERT_EQ(RunProgram("/bin/mkdir", {"-p", folder}).status, 0);
    ASSERT_EQ(RunProgram("/bin/cp", {KELVARO_BINARY, alone}).status, 0);
    const ProgramRun moduleMissing = RunProgram(alone, {}, {noDisplay, deadDisplay});
    EXPECT_EQ(moduleMissing.status, kExitNoWindow);
    EXPECT_EQ(moduleMissing.err,
              "kelvaro: cannot load the window: kelvaro-window.so was not found next to " + folder +
                  "\n");
    // The usage text still reaches standard error.
    const ProgramRun usage = RunProgram(alone, {"foo", "bar"}, {noDisplay, deadDisplay});
    EXPECT_EQ(usage.status, kExitUsage);
    EXPECT_EQ(usage.err, UsageSaid(kFooBarSaid));
}

}  // namespace

namespace {

// An X display on 127.0.0.1 that takes the connection and never answers, as a stopped server or
// a forwarded display whose far end is gone does.
struct SilentDisplay {
    std::promise<void> done;
    std::shared_future<void> released = done.get_future().share();
    LocalServer server{[this](int) { released.wait(); }};

    ~SilentDisplay() { done.set_value(); }
    // X displays over TCP are ports from 6000 on; this one is wherever the server listens.
    std::string Display() const {
        return "DISPLAY=127.0.0.1:" + std::to_string(server.Port() - 6000);
    }
};

}  // namespace

// Both bounded, each in a test of its own so that the two waits can run side by side, and both
// started with SIGALRM blocked, as some parents leave it.
TEST(WindowLoading, ADisplayThatNeverAnswersEndsTheWindowStart) {
    if (!KELVARO_HAS_WINDOW) GTEST_SKIP() << "this build has no window";
    SilentDisplay display;
    const ProgramRun run = RunProgram(KELVARO_BINARY, {}, {"PATH=/usr/bin:/bin", display.Display()},
                                      {.bAlarmBlocked = true});
    EXPECT_EQ(run.status, kExitNoWindow);
    EXPECT_EQ(run.err, "kelvaro: cannot open the window (" + display.Display() +
                           "): the display did not answer within 10 s\n");
}

TEST(WindowLoading, ADisplayThatNeverAnswersEndsTheUsageBoxStart) {
    if (!KELVARO_HAS_WINDOW) GTEST_SKIP() << "this build has no window";
    SilentDisplay display;
    const ProgramRun run =
        RunProgram(KELVARO_BINARY, {"foo", "bar"}, {"PATH=/usr/bin:/bin", display.Display()},
                   {.bAlarmBlocked = true, .bErrorToASocket = true});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, UsageSaid(kFooBarSaid) + "kelvaro: cannot show the usage box (" +
                           display.Display() + "): the display did not answer within 10 s\n");
}

// What Qt says during a start that succeeds is passed on, as a plain Qt program prints it.
TEST(WindowLoading, WhatQtSaysOnAStartThatSucceedsIsPassedOn) {
    if (!KELVARO_HAS_WINDOW) GTEST_SKIP() << "this build has no window";
    const ProgramRun run = RunProgram(
        KELVARO_BINARY, {"foo", "bar"},
        {"PATH=/usr/bin:/bin", "DISPLAY=:65000", "QT_QPA_PLATFORM=offscreen", "QT_DEBUG_PLUGINS=1"},
        {.bErrorToASocket = true});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_TRUE(run.err.starts_with(UsageSaid(kFooBarSaid))) << run.err;
    EXPECT_NE(run.err.find("qt.core.plugin.factoryloader: checking directory path"),
              std::string::npos)
        << run.err;
}

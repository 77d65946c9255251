#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/local_server.h"
#include "tests/support/run_program.h"

// --until against an IMAP-like service of the test's own: it greets, answers the command with
// an untagged line and the tagged one, then says more and keeps the connection open until the
// client closes, so that a run that read on would wait out its whole reply wait.

namespace {

using namespace std::chrono_literals;

constexpr const char* kGreeting = "* OK IMAP4rev1 ready\r\n";
constexpr const char* kAnswer = "* CAPABILITY IMAP4rev1 STARTTLS\r\na OK CAPABILITY completed\r\n";

LocalServer ImapLike() {
    return LocalServer([](int client) {
        WriteAll(client, kGreeting);
        ReadLine(client);
        // Joined into one write, so the extra line can arrive together with the matching one and
        // the output has to be cut between them.
        WriteAll(client, std::string(kAnswer) + "* BYE not yet\r\n");
        ReadUntilClosed(client);
    });
}

struct TimedRun {
    ProgramRun run;
    std::chrono::steady_clock::duration took;
};

TimedRun Kelvaro(int iPort, std::vector<std::string> options) {
    std::vector<std::string> arguments = {"-h", "127.0.0.1", "-p", std::to_string(iPort)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The time taken includes starting the process, so limits checked against it need slack.
    const auto started = std::chrono::steady_clock::now();
    ProgramRun run = RunProgram(KELVARO_BINARY, std::move(arguments));
    return {std::move(run), std::chrono::steady_clock::now() - started};
}

}  // namespace

TEST(Until, TheRunEndsAtTheLineThatMatchesWithTheReplyUpToIt) {
    LocalServer service = ImapLike();
    const TimedRun timed = Kelvaro(
        service.Port(), {"-s", "a CAPABILITY", "--until", "^a (OK|NO|BAD)", "-o", "-w", "30s"});
    EXPECT_EQ(timed.run.status, kExitReply);
    // The greeting and the untagged line begin with "*", so ^a first matches at "a OK CAPABILITY
    // completed"; that line is still printed, the BYE after it is not.
    EXPECT_EQ(timed.run.out, std::string(kGreeting) + kAnswer);
    EXPECT_EQ(timed.run.err, "");
    // Reading on would have waited out the 30 s.
    EXPECT_LT(timed.took, 20s);
}

TEST(Until, NoLineThatMatchesIsNoReply) {
    LocalServer service = ImapLike();
    // The service tags its answer "a" and then stays connected, so only the 300 ms wait can end
    // this run.
    const TimedRun waited =
        Kelvaro(service.Port(), {"-s", "a CAPABILITY", "--until", "^b OK", "-w", "300ms", "-v"});
    EXPECT_EQ(waited.run.status, kExitNoReply);
    EXPECT_NE(waited.run.err.find("kelvaro: No line matched --until ^b OK within 300 ms\n"),
              std::string::npos)
        << waited.run.err;

    // This server returns right after writing, which ends the connection without a match; what
    // came before is still printed.
    LocalServer closing([](int client) { WriteAll(client, "* OK\r\n* BYE\r\n"); });
    const TimedRun closed = Kelvaro(closing.Port(), {"-s", "x", "--until", "^a OK", "-v", "-o"});
    EXPECT_EQ(closed.run.status, kExitNoReply);
    EXPECT_EQ(closed.run.out, "* OK\r\n* BYE\r\n");
    EXPECT_NE(closed.run.err.find("kelvaro: No line matched --until ^a OK before the connection "
                                  "ended\n"),
              std::string::npos)
        << closed.run.err;
}

TEST(Until, APatternThatIsNoExpressionIsAUsageErrorThatSaysWhy) {
    // The parenthesis is never closed. No server is started, as the pattern must be refused
    // whatever the port would answer.
    const ProgramRun run =
        RunProgram(KELVARO_BINARY, {"-h", "127.0.0.1", "-p", "1", "--until", "a(b", "-s", "x"});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("kelvaro: --until a(b: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; give a POSIX extended regular expression\n"), std::string::npos)
        << run.err;
}

// The plain openings of --starttls, walked with the answers a service gives, however they are cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/starttls_steps.h"
#include "words/starttls_words.h"

namespace {

using Turn = StartTlsDialogue::Turn;
using Clock = StartTlsDialogue::Clock;
using namespace std::chrono_literals;

// A refusal in the words batch lines and notices say it in.
std::string Why(const Turn& turn) {
    return words::StartTlsRefused(turn.refusal);
}

// The dialogues' clock stands still unless a test moves it.
const Clock::time_point kStart{};

// Walks a dialogue with the service's answers, each fed a byte at a time, and returns the
// commands sent and the last turn.
struct Walk {
    std::vector<std::string> sent;
    Turn last;
};
Walk WalkWith(const char* sProtocol, const std::vector<std::string>& answers,
              std::string sName = "localhost") {
    StartTlsDialogue dialogue(*FindStartTlsProtocol(sProtocol), std::move(sName));
    Walk walk;
    walk.last = dialogue.Begin(kStart);
    if (walk.last.what == Turn::kSend) walk.sent.push_back(walk.last.sBytes);
    for (const std::string& answer : answers) {
        for (const char c : answer) {
            walk.last = dialogue.Received(std::string_view(&c, 1), kStart);
            if (walk.last.what == Turn::kSend) walk.sent.push_back(walk.last.sBytes);
            if (walk.last.what == Turn::kRefused) return walk;
        }
    }
    return walk;
}

// Each protocol goes ahead on its answers, multi-line ones read whole, and sends its commands.
TEST(StartTlsSteps, EachProtocolGoesAheadOnItsAnswers) {
    struct Case {
        const char* protocol;
        std::vector<std::string> answers;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"smtp",
         {"220-mail.test ESMTP\r\n220 ready\r\n",
          "250-mail.test\r\n250-SIZE 10\r\n250 STARTTLS\r\n", "220 2.0.0 go ahead\r\n"},
         {"EHLO localhost\r\n", "STARTTLS\r\n"}},
        {"lmtp",
         {"220 lmtp\r\n", "250 ok\r\n", "220 go\r\n"},
         {"LHLO localhost\r\n", "STARTTLS\r\n"}},
        {"imap",
         {"* OK IMAP4rev1 ready\r\n", "* CAPABILITY IMAP4rev1\r\n. OK begin TLS\r\n"},
         {". STARTTLS\r\n"}},
        {"pop3", {"+OK POP3 ready\r\n", "+OK begin TLS\r\n"}, {"STLS\r\n"}},
        {"ftp", {"220-welcome\r\n220 FTP\r\n", "234 AUTH TLS ok\r\n"}, {"AUTH TLS\r\n"}},
        {"nntp", {"201 news, no posting\r\n", "382 continue\r\n"}, {"STARTTLS\r\n"}},
        {"sieve",
         {"\"IMPLEMENTATION\" \"x\"\r\n\"STARTTLS\"\r\nOK \"ready\"\r\n", "OK \"begin\"\r\n"},
         {"STARTTLS\r\n"}},
        {"postgres", {"S"}, {std::string("\0\0\0\x08\x04\xd2\x16\x2f", 8)}},
    };
    for (const Case& test : cases) {
        const Walk walk = WalkWith(test.protocol, test.answers);
        EXPECT_EQ(walk.last.what, Turn::kGoAhead) << test.protocol << ": " << Why(walk.last);
        EXPECT_EQ(walk.sent, test.sent) << test.protocol;
    }
    EXPECT_EQ(WalkWith("smtp", {"220 hi\n"}, "mail.example").sent.back(), "EHLO mail.example\r\n");
    EXPECT_EQ(FindStartTlsProtocol("SMTP"), nullptr);
    EXPECT_EQ(StartTlsProtocolNames(), "smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres");
}

// An answer that says no, or is not the one expected, ends the dialogue with the service's words
// and what was asked; so does a line without end, and anything sent with or after the go-ahead,
// which anyone on the path could have put there before TLS began.
TEST(StartTlsSteps, ARefusalOrAnythingAfterTheGoAheadEndsIt) {
    struct Case {
        const char* protocol;
        std::vector<std::string> answers;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"smtp", {"554 no service\r\n"}, "the service greeted with \"554 no service\", not 220"},
        {"smtp",
         {"220 hi\r\n", "250 ok\r\n", "454 4.7.0 TLS not available\r\n"},
         "the service answered STARTTLS with \"454 4.7.0 TLS not available\", not 220"},
        {"imap",
         {"* OK hi\r\n", ". NO not now\r\n"},
         "the service answered . STARTTLS with \". NO not now\", not . OK"},
        {"postgres", {"N"}, "the service answered the SSLRequest with \"N\", not S"},
        {"pop3",
         {std::string(StartTlsDialogue::kLongestLine + 1, 'x')},
         "the service sent a line of over 4 KiB"},
    };
    for (const Case& test : cases) {
        const Walk walk = WalkWith(test.protocol, test.answers);
        EXPECT_EQ(walk.last.what, Turn::kRefused) << test.protocol;
        EXPECT_EQ(Why(walk.last), test.why) << test.protocol;
    }
    const auto dialogue = [] {
        auto pop3 = std::make_unique<StartTlsDialogue>(*FindStartTlsProtocol("pop3"), "localhost");
        pop3->Begin(kStart);
        pop3->Received("+OK hi\r\n", kStart);
        return pop3;
    };
    const Turn with = dialogue()->Received("+OK go\r\n250 injected\r\n", kStart);
    EXPECT_EQ(with.what, Turn::kRefused);
    EXPECT_EQ(Why(with),
              "the service sent 14 bytes with its go-ahead, before TLS: refused, as anyone on the "
              "path could have put them there");
    const auto after = dialogue();
    ASSERT_EQ(after->Received("+OK go\r\n", kStart).what, Turn::kGoAhead);
    const Turn late = after->Received("x", kStart);
    EXPECT_EQ(late.what, Turn::kRefused);
    EXPECT_EQ(Why(late),
              "the service sent 1 byte after its go-ahead and before TLS: refused, as anyone on "
              "the path could have put them there");
}

// Answers that come before their command was sent are never taken for its answer: they are
// refused as bytes after the go-ahead are.
TEST(StartTlsSteps, AnAnswerBeforeItsQuestionEndsIt) {
    StartTlsDialogue smtp(*FindStartTlsProtocol("smtp"), "localhost");
    smtp.Begin(kStart);
    const Turn turn = smtp.Received("220 hi\r\n250-x\r\n250 STARTTLS\r\n220 go\r\n", kStart);
    EXPECT_EQ(turn.what, Turn::kRefused);
    EXPECT_EQ(Why(turn),
              "the service sent 29 bytes before EHLO localhost was sent: an answer before its "
              "question is refused, as anyone on the path could have put it there");
}

// The service is waited for from what it has said: an answer that has begun may pause as a
// greeting that waits for the client to talk first does, a service that talks on slowly is heard
// until its answer ends, and each way of never ending an answer is said as what it is.
TEST(StartTlsSteps, TheServiceIsWaitedForFromWhatItHasSaid) {
    struct Heard {
        std::chrono::milliseconds at;
        std::string sBytes;
    };
    struct Case {
        const char* protocol;
        std::vector<Heard> heard;
        Turn::What what;                     // of the last turn
        std::chrono::milliseconds deadline;  // after it
        std::string why;                     // once the deadline has passed
    };
    std::vector<Heard> dripped = {{0ms, "220 hi\r\n"}};
    for (int i = 1; i <= 29; ++i)
        dripped.push_back({i * 1000ms, "250-line " + std::to_string(i) + "\r\n"});
    const std::vector<Case> cases = {
        {"smtp",
         {},
         Turn::kWait,
         5s,
         "the service said nothing for 5 s; a port that speaks TLS from its start wants -t "
         "without --starttls"},
        {"smtp",
         {{1s, "220-mx ESMTP\r\n"}},
         Turn::kWait,
         11s,
         "the service's answer stopped for 10 s before its end, after \"220-mx ESMTP\""},
        {"smtp",
         {{1s, "220-mx ESMTP\r\n"}, {7s, "220 mx ESMTP\r\n"}},
         Turn::kSend,
         12s,
         "the service said nothing for 5 s after EHLO localhost"},
        {"smtp",
         {{0s, "220 mx\r\n"}, {2s, "25"}},
         Turn::kWait,
         12s,
         "the service's answer to EHLO localhost stopped for 10 s before its end, after \"25\""},
        {"smtp", dripped, Turn::kWait, 30s,
         "no whole answer to EHLO localhost within 30 s, after \"250-line 29\""},
        {"sieve",
         {{0s, "* OK [CAPABILITY IMAP4rev1] Dovecot ready.\r\n"}},
         Turn::kWait,
         10s,
         "the service's answer stopped for 10 s before its end, after \"* OK [CAPABILITY "
         "IMAP4rev1] Dovecot ready.\""},
    };
    for (const Case& test : cases) {
        StartTlsDialogue dialogue(*FindStartTlsProtocol(test.protocol), "localhost");
        Turn turn = dialogue.Begin(kStart);
        for (const Heard& heard : test.heard)
            turn = dialogue.Received(heard.sBytes, kStart + heard.at);
        EXPECT_EQ(turn.what, test.what) << test.why;
        EXPECT_EQ(dialogue.Deadline() - kStart, test.deadline) << test.why;
        EXPECT_EQ(Why(dialogue.TimeIsUp()), test.why);
    }
}

// A connect time-out given stands for both silences; the whole answer keeps at least its own
// limit.
TEST(StartTlsSteps, AConnectTimeOutGivenIsEachSilence) {
    StartTlsDialogue greeted(*FindStartTlsProtocol("smtp"), "localhost",
                             StartTlsLimits::Silences(1500ms));
    greeted.Begin(kStart);
    EXPECT_EQ(greeted.Deadline() - kStart, 1500ms);
    EXPECT_EQ(Why(greeted.TimeIsUp()),
              "the service said nothing for 1500 ms; a port that speaks TLS from its start wants "
              "-t without --starttls");
    greeted.Received("220-mx\r\n", kStart + 1s);
    EXPECT_EQ(greeted.Deadline() - kStart, 2500ms);
    StartTlsDialogue slow(*FindStartTlsProtocol("smtp"), "localhost",
                          StartTlsLimits::Silences(60s));
    slow.Begin(kStart);
    slow.Received("220-mx\r\n", kStart + 50s);
    EXPECT_EQ(slow.Deadline() - kStart, 60s);
}

// Continuation lines that never end are refused once there are more than an answer has.
TEST(StartTlsSteps, AnAnswerThatNeverEndsIsRefused) {
    StartTlsDialogue smtp(*FindStartTlsProtocol("smtp"), "localhost");
    smtp.Begin(kStart);
    std::string flood;
    for (std::size_t i = 0; i <= StartTlsDialogue::kMostLines; ++i)
        flood += "220-more\r\n";
    const Turn turn = smtp.Received(flood, kStart);
    EXPECT_EQ(turn.what, Turn::kRefused);
    EXPECT_EQ(Why(turn), "the service sent over 1000 lines without ending its answer");
}

}  // namespace

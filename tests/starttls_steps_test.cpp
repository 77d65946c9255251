// The plain openings of --starttls, walked with the answers a service gives, however they are cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/starttls_steps.h"

namespace {

using Turn = StartTlsDialogue::Turn;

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
    walk.last = dialogue.Begin();
    if (walk.last.what == Turn::kSend) walk.sent.push_back(walk.last.sBytes);
    for (const std::string& answer : answers) {
        for (const char c : answer) {
            walk.last = dialogue.Received(std::string_view(&c, 1));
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
        EXPECT_EQ(walk.last.what, Turn::kGoAhead) << test.protocol << ": " << walk.last.sWhy;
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
        EXPECT_EQ(walk.last.sWhy, test.why) << test.protocol;
    }
    const auto dialogue = [] {
        auto pop3 = std::make_unique<StartTlsDialogue>(*FindStartTlsProtocol("pop3"), "localhost");
        pop3->Begin();
        pop3->Received("+OK hi\r\n");
        return pop3;
    };
    const Turn with = dialogue()->Received("+OK go\r\n250 injected\r\n");
    EXPECT_EQ(with.what, Turn::kRefused);
    EXPECT_EQ(with.sWhy,
              "the service sent 14 bytes with its go-ahead, before TLS: refused, as anyone on the "
              "path could have put them there");
    const auto after = dialogue();
    ASSERT_EQ(after->Received("+OK go\r\n").what, Turn::kGoAhead);
    const Turn late = after->Received("x");
    EXPECT_EQ(late.what, Turn::kRefused);
    EXPECT_EQ(late.sWhy,
              "the service sent 1 byte after its go-ahead and before TLS: refused, as anyone on "
              "the path could have put them there");
}

}  // namespace

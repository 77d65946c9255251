#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The plain opening of a protocol that turns its connection into a TLS one once the service says
// go ahead (SMTP's STARTTLS and its kin), as rows of a table: each step sends a command (a
// greeting's step sends nothing) and reads the service's answer, and the dialogue goes on only
// when the answer begins as the row says. One small engine, StartTlsDialogue, walks any row.
struct StartTlsStep {
    // The command, its line end included; %n stands for the client's name.
    std::string_view sSend;
    enum Answer {
        kLine,        // one line
        kCodedLines,  // lines as SMTP's and FTP's: "250-" goes on, "250 " is the last
        kLinesUntil,  // lines up to one that begins with sGoOn (or with NO or BYE: refused)
        kByte,        // one byte
    } answer;
    std::string_view sGoOn;  // how an answer that says go on begins
    // For kLinesUntil, how a last line that refuses begins: prefixes parted by '|'.
    std::string_view sStop = {};
    // How the command is named when it is refused, where it is not text ("the SSLRequest").
    std::string_view sCalled = {};
};

struct StartTlsProtocol {
    std::string_view sName;
    std::span<const StartTlsStep> steps;
};

// The protocol of that name ("smtp"); null for a name the table does not hold.
const StartTlsProtocol* FindStartTlsProtocol(std::string_view sName);
// "smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres".
std::string StartTlsProtocolNames();

// Why a dialogue refused to go on, as data: the words are the views' (words/starttls_words.h).
struct StartTlsRefusal {
    enum Kind {
        kBytesAfterGoAhead,    // iCount bytes came after the go-ahead, before TLS
        kBytesWithGoAhead,     // iCount bytes came with the go-ahead
        kAnswerBeforeCommand,  // iCount bytes came before sCommand was sent
        kTooManyLines,         // over iCount lines without the answer to sCommand ending
        kLineTooLong,          // a line of over iCount bytes
        kNotTheGoAhead,        // the answer to sCommand (the greeting when empty) was sHeard,
                               // which does not begin with sExpected
        kSilentGreeting,       // nothing at all came within limit, where a greeting was due
        kSilent,               // no answer to sCommand began within limit
        kPaused,               // the answer stopped for limit before its end, after sHeard
        kNoWholeAnswer,        // the answer was not whole within limit, after sHeard
    } kind = kSilent;
    std::string sCommand;  // "EHLO localhost", "the SSLRequest"; empty for the greeting
    std::string sHeard;    // the last line heard, as it came
    std::string sExpected;
    std::size_t iCount = 0;
    std::chrono::milliseconds limit{0};
};

// How long a service may take in a STARTTLS opening: an answer must begin within silence of its
// asking, may pause for up to pauseInAnswer once it has begun (a greeting that waits to see
// whether the client talks first, as Postfix's postscreen does), and must be whole within
// longestAnswer. A connect time-out given stands for both silences, with the whole answer allowed
// at least as long.
struct StartTlsLimits {
    static constexpr std::chrono::milliseconds kSilence{5000};
    static constexpr std::chrono::milliseconds kPauseInAnswer{10000};
    static constexpr std::chrono::milliseconds kLongestAnswer{30000};

    std::chrono::milliseconds silence = kSilence;
    std::chrono::milliseconds pauseInAnswer = kPauseInAnswer;
    std::chrono::milliseconds longestAnswer = kLongestAnswer;

    static StartTlsLimits Silences(std::chrono::milliseconds limit) {
        return {limit, limit, std::max(kLongestAnswer, limit)};
    }
};

// One dialogue, fed what the service sends as it comes. No byte that comes after the go-ahead is
// taken, nor an answer that comes before its command was sent: until TLS has begun anyone on the
// path may have put it there, and a client that read it as part of what came over TLS would be
// fooled (the STARTTLS command injection class of faults).
//
// How long the service is waited for is the dialogue's too, told the time of each turn, by its
// limits, and an answer must be whole within kMostLines, so that a service that talks on without
// ever ending its answer is refused too.
class StartTlsDialogue {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kLongestLine = 4096;
    static constexpr std::size_t kMostLines = 1000;
    using Limits = StartTlsLimits;

    struct Turn {
        enum What { kWait, kSend, kGoAhead, kRefused } what = kWait;
        std::string sBytes;              // to send, for kSend
        std::string sCalled;             // and the command as words say it ("EHLO localhost")
        StartTlsRefusal refusal;         // for kRefused: what the service did, and why not
        std::vector<std::string> heard;  // the lines read in this turn, as they came, for -v
    };

    StartTlsDialogue(const StartTlsProtocol& protocol, std::string sClientName,
                     Limits limits = Limits{});

    // The first turn: the first command to send, or a wait for the greeting.
    Turn Begin(Clock::time_point now);
    // What came; every turn after the go-ahead refuses whatever comes.
    Turn Received(std::string_view bytes, Clock::time_point now);
    // Until when the service is waited for, before the go-ahead.
    Clock::time_point Deadline() const;
    // The refusal once the deadline has passed: what the service failed to say in time.
    Turn TimeIsUp() const;

  private:
    const StartTlsStep& Step() const { return protocol_.steps[iStep_]; }
    std::string Command() const;
    std::string Called() const;
    // Takes a whole answer from what has come: false while it is not yet whole.
    bool TakeAnswer(Turn& turn, std::string& sLast);
    bool TakeLine(std::string& sLine);
    Turn Refused(Turn turn, StartTlsRefusal refusal) const;
    // A refusal of this kind about the step's command.
    StartTlsRefusal About(StartTlsRefusal::Kind kind) const;
    Turn NextStep(Turn turn, Clock::time_point now);

    const StartTlsProtocol& protocol_;
    const std::string sClientName_;
    const Limits limits_;
    std::size_t iStep_ = 0;
    std::string pending_;
    bool bGoneAhead_ = false;
    bool bHeardAnything_ = false;
    // The answer awaited: when it was asked for, when its last byte came, how many lines of it
    // have come and the last of them.
    Clock::time_point asked_;
    Clock::time_point lastHeard_;
    bool bAnswerBegun_ = false;
    std::size_t iLines_ = 0;
    std::string sLastHeard_;
};

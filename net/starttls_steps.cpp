/*
 * Drives the plain opening of a connection up to the point where TLS may start, without touching a
 * socket or a clock itself: bytes and times are passed in, and each call returns a Turn saying
 * what to do next. Begin comes first, then Received for each block that arrives. Received gathers
 * bytes in pending_, has TakeAnswer cut one answer out of them, and moves on through NextStep
 * until the protocol's steps run out. TimeIsUp does not check the time; it belongs after the
 * moment Deadline gives and picks the refusal from the same state.
 */
#include "net/starttls_steps.h"
#include "words/say.h"

#include <algorithm>

namespace {

using Step = StartTlsStep;

// The prefix is held against the last line of an answer, so the capability lines after EHLO pass
// unexamined.
constexpr Step kSmtp[] = {
    {"", Step::kCodedLines, "220"},
    {"EHLO %n\r\n", Step::kCodedLines, "250"},
    {"STARTTLS\r\n", Step::kCodedLines, "220"},
};
constexpr Step kLmtp[] = {
    {"", Step::kCodedLines, "220"},
    {"LHLO %n\r\n", Step::kCodedLines, "250"},
    {"STARTTLS\r\n", Step::kCodedLines, "220"},
};
// A tagged answer (". NO", ". BAD") or BYE ends IMAP's; untagged lines may come before it.
constexpr Step kImap[] = {
    {"", Step::kLine, "* OK"},
    {". STARTTLS\r\n", Step::kLinesUntil, ". OK", ". |* BYE"},
};
constexpr Step kPop3[] = {
    {"", Step::kLine, "+OK"},
    {"STLS\r\n", Step::kLine, "+OK"},
};
constexpr Step kFtp[] = {
    {"", Step::kCodedLines, "220"},
    {"AUTH TLS\r\n", Step::kCodedLines, "234"},
};
// 200 or 201: posting allowed or not.
constexpr Step kNntp[] = {
    {"", Step::kLine, "20"},
    {"STARTTLS\r\n", Step::kLine, "382"},
};
// ManageSieve greets with its capabilities, a line each, then OK.
constexpr Step kSieve[] = {
    {"", Step::kLinesUntil, "OK", "NO|BYE"},
    {"STARTTLS\r\n", Step::kLinesUntil, "OK", "NO|BYE"},
};
// PostgreSQL's SSLRequest: its length (8) and the code 80877103; S says go ahead, N no.
constexpr Step kPostgres[] = {
    {std::string_view("\0\0\0\x08\x04\xd2\x16\x2f", 8),
     Step::kByte,
     "S",
     {},
     words::ToTranslate("the SSLRequest")},
};

// The order here is the order in which StartTlsProtocolNames lists the names.
constexpr StartTlsProtocol kProtocols[] = {
    {"smtp", kSmtp}, {"lmtp", kLmtp}, {"imap", kImap},   {"pop3", kPop3},
    {"ftp", kFtp},   {"nntp", kNntp}, {"sieve", kSieve}, {"postgres", kPostgres},
};

// With ". |* BYE" the line ". NO" matches the first prefix and "* BYE" the second, while "*
// CAPABILITY" matches neither. An empty list matches nothing.
bool BeginsWithOneOf(std::string_view sLine, std::string_view sPrefixes) {
    while (!sPrefixes.empty()) {
        const std::size_t iBar = std::min(sPrefixes.find('|'), sPrefixes.size());
        if (iBar > 0 && sLine.starts_with(sPrefixes.substr(0, iBar))) return true;
        // Clamped because the last prefix has no bar after it, and remove_prefix past the end is
        // undefined.
        sPrefixes.remove_prefix(std::min(iBar + 1, sPrefixes.size()));
    }
    return false;
}

}  // namespace

const StartTlsProtocol* FindStartTlsProtocol(std::string_view sName) {
    const auto* found = std::ranges::find(kProtocols, sName, &StartTlsProtocol::sName);
    return found == std::ranges::end(kProtocols) ? nullptr : found;
}

std::string StartTlsProtocolNames() {
    std::string sNames;
    for (std::size_t i = 0; i < std::size(kProtocols); ++i) {
        if (i > 0) sNames += i + 1 == std::size(kProtocols) ? " or " : ", ";
        sNames += kProtocols[i].sName;
    }
    return sNames;
}

// The protocol is held by reference, so it must outlive the dialogue; entries of kProtocols do.
StartTlsDialogue::StartTlsDialogue(const StartTlsProtocol& protocol, std::string sClientName,
                                   Limits limits)
    : protocol_(protocol), sClientName_(std::move(sClientName)), limits_(limits) {}

std::string StartTlsDialogue::Command() const {
    std::string sCommand(Step().sSend);
    if (const std::size_t at = sCommand.find("%n"); at != std::string::npos)
        sCommand.replace(at, 2, sClientName_);
    return sCommand;
}

// Its line end left out; one that is not text, by its name.
std::string StartTlsDialogue::Called() const {
    if (!Step().sCalled.empty()) return words::Say(Step().sCalled);
    const std::string sCommand = Command();
    // For a command of nothing but line ends, npos + 1 wraps to 0 and the result is empty.
    return sCommand.substr(0, sCommand.find_last_not_of("\r\n") + 1);
}

StartTlsDialogue::Turn StartTlsDialogue::Begin(Clock::time_point now) {
    asked_ = now;
    Turn turn;
    if (!Step().sSend.empty()) {
        turn.what = Turn::kSend;
        turn.sBytes = Command();
        turn.sCalled = Called();
    }
    return turn;
}

StartTlsDialogue::Turn StartTlsDialogue::Received(std::string_view bytes, Clock::time_point now) {
    Turn turn;
    // This must come before any use of Step(): after the go-ahead iStep_ is one past the last
    // step.
    if (bGoneAhead_) {
        StartTlsRefusal refusal = About(StartTlsRefusal::kBytesAfterGoAhead);
        refusal.iCount = bytes.size();
        return Refused(std::move(turn), std::move(refusal));
    }
    bHeardAnything_ = bHeardAnything_ || !bytes.empty();
    bAnswerBegun_ = bAnswerBegun_ || !bytes.empty();
    lastHeard_ = now;
    pending_.append(bytes);
    std::string sLast;
    // False has two meanings, told apart by iLines_: too many lines, or an answer not yet whole.
    if (!TakeAnswer(turn, sLast)) {
        if (iLines_ > kMostLines) {
            StartTlsRefusal refusal = About(StartTlsRefusal::kTooManyLines);
            refusal.iCount = kMostLines;
            return Refused(std::move(turn), std::move(refusal));
        }
        // TakeAnswer has removed every whole line by now, so what is left in pending_ is a single
        // unfinished one.
        if (pending_.size() <= kLongestLine) return turn;
        StartTlsRefusal refusal = About(StartTlsRefusal::kLineTooLong);
        refusal.iCount = kLongestLine;
        return Refused(std::move(turn), std::move(refusal));
    }
    // Needed for kLinesUntil too, since a line that matches sStop also ends the answer.
    if (!sLast.starts_with(Step().sGoOn)) {
        StartTlsRefusal refusal = About(StartTlsRefusal::kNotTheGoAhead);
        refusal.sHeard = std::move(sLast);
        refusal.sExpected = Step().sGoOn;
        return Refused(std::move(turn), std::move(refusal));
    }
    return NextStep(std::move(turn), now);
}

// Clears what belongs to the finished answer. bHeardAnything_ stays, as it covers the whole
// dialogue.
StartTlsDialogue::Turn StartTlsDialogue::NextStep(Turn turn, Clock::time_point now) {
    asked_ = now;
    bAnswerBegun_ = false;
    iLines_ = 0;
    sLastHeard_.clear();
    if (++iStep_ < protocol_.steps.size()) {
        // iStep_ has already moved on, so the refusal names the command that was about to be sent.
        if (!pending_.empty()) {
            StartTlsRefusal refusal = About(StartTlsRefusal::kAnswerBeforeCommand);
            refusal.iCount = pending_.size();
            return Refused(std::move(turn), std::move(refusal));
        }
        turn.what = Turn::kSend;
        turn.sBytes = Command();
        turn.sCalled = Called();
        return turn;
    }
    bGoneAhead_ = true;
    if (!pending_.empty()) {
        StartTlsRefusal refusal = About(StartTlsRefusal::kBytesWithGoAhead);
        refusal.iCount = pending_.size();
        pending_.clear();
        return Refused(std::move(turn), std::move(refusal));
    }
    turn.what = Turn::kGoAhead;
    return turn;
}

// With the default limits, an answer asked for at 0 s whose last byte came at 25 s has until 30 s,
// not 35 s.
StartTlsDialogue::Clock::time_point StartTlsDialogue::Deadline() const {
    const Clock::time_point quiet =
        bAnswerBegun_ ? lastHeard_ + limits_.pauseInAnswer : asked_ + limits_.silence;
    return std::min(quiet, asked_ + limits_.longestAnswer);
}

StartTlsRefusal StartTlsDialogue::About(StartTlsRefusal::Kind kind) const {
    StartTlsRefusal refusal;
    refusal.kind = kind;
    // Past the go-ahead there is no step left to name.
    if (iStep_ < protocol_.steps.size() && !Step().sSend.empty()) refusal.sCommand = Called();
    return refusal;
}

StartTlsDialogue::Turn StartTlsDialogue::TimeIsUp() const {
    if (!bHeardAnything_ && Step().sSend.empty()) {
        StartTlsRefusal refusal = About(StartTlsRefusal::kSilentGreeting);
        refusal.limit = limits_.silence;
        return Refused({}, std::move(refusal));
    }
    if (!bAnswerBegun_) {
        StartTlsRefusal refusal = About(StartTlsRefusal::kSilent);
        refusal.limit = limits_.silence;
        return Refused({}, std::move(refusal));
    }
    // Whichever limit ran out first is named. By default, a last byte at 12 s gives 22 < 30, a
    // pause; one at 24 s gives 34, so the answer was not whole in time.
    const bool bPaused = lastHeard_ + limits_.pauseInAnswer < asked_ + limits_.longestAnswer;
    StartTlsRefusal refusal =
        About(bPaused ? StartTlsRefusal::kPaused : StartTlsRefusal::kNoWholeAnswer);
    refusal.limit = bPaused ? limits_.pauseInAnswer : limits_.longestAnswer;
    refusal.sHeard = sLastHeard_.empty() ? pending_ : sLastHeard_;
    return Refused({}, std::move(refusal));
}

// A bare LF ends a line as CR LF does, and one CR before it is dropped. An unfinished line stays
// in pending_ for the next block.
bool StartTlsDialogue::TakeLine(std::string& sLine) {
    const std::size_t iEnd = pending_.find('\n');
    if (iEnd == std::string::npos) return false;
    sLine = pending_.substr(0, iEnd);
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    pending_.erase(0, iEnd + 1);
    return true;
}

// An answer may span several calls: lines taken earlier are gone from pending_, and iLines_ and
// sLastHeard_ carry the count and the last line over. Bytes behind the answer's end stay in
// pending_, where NextStep refuses them.
bool StartTlsDialogue::TakeAnswer(Turn& turn, std::string& sLast) {
    if (Step().answer == Step::kByte) {
        if (pending_.empty()) return false;
        sLast = pending_.substr(0, 1);
        pending_.erase(0, 1);
        turn.heard.push_back(sLast);
        return true;
    }
    for (std::string sLine; TakeLine(sLine);) {
        if (++iLines_ > kMostLines) return false;
        sLastHeard_ = sLine;
        turn.heard.push_back(sLine);
        // For coded lines "250-SIZE" goes on, while "250 OK" and a bare "250" are last.
        const bool bLast =
            Step().answer == Step::kLine ||
            (Step().answer == Step::kCodedLines && !(sLine.size() >= 4 && sLine[3] == '-')) ||
            (Step().answer == Step::kLinesUntil &&
             (sLine.starts_with(Step().sGoOn) || BeginsWithOneOf(sLine, Step().sStop)));
        if (bLast) {
            sLast = std::move(sLine);
            return true;
        }
    }
    return false;
}

// The turn is passed through so that the lines heard before the refusal are still reported with
// it.
StartTlsDialogue::Turn StartTlsDialogue::Refused(Turn turn, StartTlsRefusal refusal) const {
    turn.what = Turn::kRefused;
    turn.refusal = std::move(refusal);
    return turn;
}

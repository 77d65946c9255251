#include "net/starttls_steps.h"

#include <algorithm>

#include "net/connection_words.h"

namespace {

using Step = StartTlsStep;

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
    {std::string_view("\0\0\0\x08\x04\xd2\x16\x2f", 8), Step::kByte, "S", {}, "the SSLRequest"},
};

constexpr StartTlsProtocol kProtocols[] = {
    {"smtp", kSmtp}, {"lmtp", kLmtp}, {"imap", kImap},   {"pop3", kPop3},
    {"ftp", kFtp},   {"nntp", kNntp}, {"sieve", kSieve}, {"postgres", kPostgres},
};

bool BeginsWithOneOf(std::string_view sLine, std::string_view sPrefixes) {
    while (!sPrefixes.empty()) {
        const std::size_t iBar = std::min(sPrefixes.find('|'), sPrefixes.size());
        if (iBar > 0 && sLine.starts_with(sPrefixes.substr(0, iBar))) return true;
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

StartTlsDialogue::StartTlsDialogue(const StartTlsProtocol& protocol, std::string sClientName)
    : protocol_(protocol), sClientName_(std::move(sClientName)) {}

std::string StartTlsDialogue::Command() const {
    std::string sCommand(Step().sSend);
    if (const std::size_t at = sCommand.find("%n"); at != std::string::npos)
        sCommand.replace(at, 2, sClientName_);
    return sCommand;
}

// Its line end left out; one that is not text, by its name.
std::string StartTlsDialogue::Called() const {
    if (!Step().sCalled.empty()) return std::string(Step().sCalled);
    const std::string sCommand = Command();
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
    if (bGoneAhead_) {
        return Refused(std::move(turn),
                       "the service sent " + words::ByteCount(bytes.size()) +
                           " after its go-ahead and before TLS: refused, as anyone on the "
                           "path could have put them there");
    }
    bHeardAnything_ = bHeardAnything_ || !bytes.empty();
    bAnswerBegun_ = bAnswerBegun_ || !bytes.empty();
    lastHeard_ = now;
    pending_.append(bytes);
    std::string sLast;
    if (!TakeAnswer(turn, sLast)) {
        if (iLines_ > kMostLines) {
            return Refused(std::move(turn), "the service sent over " + std::to_string(kMostLines) +
                                                " lines without ending its answer" +
                                                AfterTheCommand());
        }
        if (pending_.size() <= kLongestLine) return turn;
        return Refused(std::move(turn), "the service sent a line of over " +
                                            std::to_string(kLongestLine / 1024) + " KiB");
    }
    if (!sLast.starts_with(Step().sGoOn)) {
        const std::string sAnswered = Step().sSend.empty()
                                          ? "the service greeted with"
                                          : "the service answered " + Called() + " with";
        return Refused(std::move(turn),
                       sAnswered + " \"" + sLast + "\", not " + std::string(Step().sGoOn));
    }
    return NextStep(std::move(turn), now);
}

StartTlsDialogue::Turn StartTlsDialogue::NextStep(Turn turn, Clock::time_point now) {
    asked_ = now;
    bAnswerBegun_ = false;
    iLines_ = 0;
    sLastHeard_.clear();
    if (++iStep_ < protocol_.steps.size()) {
        if (!pending_.empty()) {
            return Refused(std::move(turn), "the service sent " +
                                                words::ByteCount(pending_.size()) + " before " +
                                                Called() +
                                                " was sent: an answer before its question is "
                                                "refused, as anyone on the path could have put "
                                                "it there");
        }
        turn.what = Turn::kSend;
        turn.sBytes = Command();
        turn.sCalled = Called();
        return turn;
    }
    bGoneAhead_ = true;
    if (!pending_.empty()) {
        const std::size_t iAfter = pending_.size();
        pending_.clear();
        return Refused(std::move(turn), "the service sent " + words::ByteCount(iAfter) +
                                            " with its go-ahead, before TLS: refused, as "
                                            "anyone on the path could have put them there");
    }
    turn.what = Turn::kGoAhead;
    return turn;
}

StartTlsDialogue::Clock::time_point StartTlsDialogue::Deadline() const {
    const Clock::time_point quiet = bAnswerBegun_ ? lastHeard_ + kPauseInAnswer : asked_ + kSilence;
    return std::min(quiet, asked_ + kLongestAnswer);
}

std::string StartTlsDialogue::AfterTheCommand() const {
    return Step().sSend.empty() ? std::string() : " to " + Called();
}

StartTlsDialogue::Turn StartTlsDialogue::TimeIsUp() const {
    if (!bHeardAnything_ && Step().sSend.empty()) {
        return Refused({}, "the service said nothing for " + words::Duration(kSilence.count()) +
                               "; a port that speaks TLS from its start wants -t without "
                               "--starttls");
    }
    if (!bAnswerBegun_) {
        return Refused({}, "the service said nothing for " + words::Duration(kSilence.count()) +
                               (Step().sSend.empty() ? std::string() : " after " + Called()));
    }
    const std::string& sLast = sLastHeard_.empty() ? pending_ : sLastHeard_;
    const std::string sHeard = sLast.empty() ? std::string() : ", after \"" + sLast + "\"";
    if (lastHeard_ + kPauseInAnswer < asked_ + kLongestAnswer) {
        return Refused({}, "the service's answer" + AfterTheCommand() + " stopped for " +
                               words::Duration(kPauseInAnswer.count()) + " before its end" +
                               sHeard);
    }
    return Refused({}, "no whole answer" + AfterTheCommand() + " within " +
                           words::Duration(kLongestAnswer.count()) + sHeard);
}

bool StartTlsDialogue::TakeLine(std::string& sLine) {
    const std::size_t iEnd = pending_.find('\n');
    if (iEnd == std::string::npos) return false;
    sLine = pending_.substr(0, iEnd);
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    pending_.erase(0, iEnd + 1);
    return true;
}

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

StartTlsDialogue::Turn StartTlsDialogue::Refused(Turn turn, const std::string& sWhy) const {
    turn.what = Turn::kRefused;
    turn.sWhy = sWhy;
    return turn;
}

#include "words/starttls_words.h"

#include "words/connection_words.h"

namespace words {

namespace {

// Bytes that came where none may: until TLS has begun, anyone on the path may have put them there.
std::string Planted(const StartTlsRefusal& refusal, std::string_view sWhen) {
    return "the service sent " + ByteCount(refusal.iCount) + std::string(sWhen) +
           ": refused, as anyone on the path could have put them there";
}

// " to EHLO localhost", or nothing for the greeting.
std::string ToTheCommand(const StartTlsRefusal& refusal) {
    return refusal.sCommand.empty() ? std::string() : " to " + refusal.sCommand;
}

std::string AfterHeard(const StartTlsRefusal& refusal) {
    return refusal.sHeard.empty() ? std::string() : ", after \"" + refusal.sHeard + "\"";
}

}  // namespace

std::string StartTlsRefused(const StartTlsRefusal& refusal) {
    switch (refusal.kind) {
        case StartTlsRefusal::kBytesAfterGoAhead:
            return Planted(refusal, " after its go-ahead and before TLS");
        case StartTlsRefusal::kBytesWithGoAhead:
            return Planted(refusal, " with its go-ahead, before TLS");
        case StartTlsRefusal::kAnswerBeforeCommand:
            return "the service sent " + ByteCount(refusal.iCount) + " before " + refusal.sCommand +
                   " was sent: an answer before its question is refused, as anyone on the path "
                   "could have put it there";
        case StartTlsRefusal::kTooManyLines:
            return "the service sent over " + std::to_string(refusal.iCount) +
                   " lines without ending its answer" + ToTheCommand(refusal);
        case StartTlsRefusal::kLineTooLong:
            return "the service sent a line of over " + std::to_string(refusal.iCount / 1024) +
                   " KiB";
        case StartTlsRefusal::kNotTheGoAhead:
            return (refusal.sCommand.empty()
                        ? std::string("the service greeted with")
                        : "the service answered " + refusal.sCommand + " with") +
                   " \"" + refusal.sHeard + "\", not " + refusal.sExpected;
        case StartTlsRefusal::kSilentGreeting:
            return "the service said nothing for " + Duration(refusal.limit.count()) +
                   "; a port that speaks TLS from its start wants -t without --starttls";
        case StartTlsRefusal::kSilent:
            return "the service said nothing for " + Duration(refusal.limit.count()) +
                   (refusal.sCommand.empty() ? std::string() : " after " + refusal.sCommand);
        case StartTlsRefusal::kPaused:
            return "the service's answer" + ToTheCommand(refusal) + " stopped for " +
                   Duration(refusal.limit.count()) + " before its end" + AfterHeard(refusal);
        case StartTlsRefusal::kNoWholeAnswer:
            return "no whole answer" + ToTheCommand(refusal) + " within " +
                   Duration(refusal.limit.count()) + AfterHeard(refusal);
    }
    return {};
}

}  // namespace words

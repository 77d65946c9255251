/*
 * Words a refused STARTTLS opening. StartTlsRefused first prepares all the parts a sentence might
 * need, then switches on the kind of refusal and uses those that fit. An empty sCommand means that
 * no command was involved, as with a greeting, and an empty sHeard that there is nothing to quote;
 * the two choose between variants of a sentence, in the last two cases through PausedOrUnfinished.
 */
#include "words/starttls_words.h"

#include <array>

#include "words/connection_words.h"
#include "words/say.h"

namespace words {

namespace {

// One of four sentences, by whether there was a command (%1) and something heard (%3).
std::string PausedOrUnfinished(bool bToCommand, bool bHeard,
                               const std::array<const char*, 4>& sentences,
                               std::initializer_list<std::string_view> parts) {
    // The command counts 2 and something heard counts 1, so the sentences must come in the order
    // neither, heard only, command only, both. A command with nothing heard gives 2, the third
    // sentence.
    return Say(sentences[(bToCommand ? 2 : 0) + (bHeard ? 1 : 0)], parts);
}

}  // namespace

std::string StartTlsRefused(const StartTlsRefusal& refusal) {
    // iCount is bytes, lines or the length of a line, depending on the kind, so both wordings are
    // made here and a case must take the one that suits its kind.
    const std::string sBytes = ByteCount(refusal.iCount);
    const std::string sCount = std::to_string(refusal.iCount);
    const std::string sFor = Duration(refusal.limit.count());
    const std::string& sCommand = refusal.sCommand;
    const std::string sHeard = "\"" + refusal.sHeard + "\"";
    const bool bToCommand = !sCommand.empty();
    // Asked of the refusal's own text, because sHeard already has its quotes and is never empty.
    const bool bHeard = !refusal.sHeard.empty();
    switch (refusal.kind) {
        // Bytes that came where none may: until TLS has begun, anyone on the path may have put
        // them there.
        case StartTlsRefusal::kBytesAfterGoAhead:
            return Say(
                "the service sent %1 after its go-ahead and before TLS: refused, as anyone "
                "on the path could have put them there",
                {sBytes});
        case StartTlsRefusal::kBytesWithGoAhead:
            return Say(
                "the service sent %1 with its go-ahead, before TLS: refused, as anyone on "
                "the path could have put them there",
                {sBytes});
        case StartTlsRefusal::kAnswerBeforeCommand:
            return Say(
                "the service sent %1 before %2 was sent: an answer before its question is "
                "refused, as anyone on the path could have put it there",
                {sBytes, sCommand});
        case StartTlsRefusal::kTooManyLines:
            return bToCommand
                       ? Say("the service sent over %1 lines without ending its answer to "
                             "%2",
                             {sCount, sCommand})
                       : Say("the service sent over %1 lines without ending its answer", {sCount});
        case StartTlsRefusal::kLineTooLong:
            // Whole KiB by integer division: 8192 is said as 8, and a remainder is dropped.
            return Say("the service sent a line of over %1 KiB",
                       {std::to_string(refusal.iCount / 1024)});
        case StartTlsRefusal::kNotTheGoAhead:
            return bToCommand
                       ? Say("the service answered %1 with %2, not %3",
                             {sCommand, sHeard, refusal.sExpected})
                       : Say("the service greeted with %1, not %2", {sHeard, refusal.sExpected});
        case StartTlsRefusal::kSilentGreeting:
            return Say(
                "the service said nothing for %1; a port that speaks TLS from its start "
                "wants -t without --starttls",
                {sFor});
        case StartTlsRefusal::kSilent:
            return bToCommand ? Say("the service said nothing for %1 after %2", {sFor, sCommand})
                              : Say("the service said nothing for %1", {sFor});
        case StartTlsRefusal::kPaused:
            // All four sentences get the same three parts, so the numbers keep their meaning
            // throughout: %1 the command, %2 the wait, %3 what was heard. A sentence without a
            // command starts at %2, and the unused part is simply not put in.
            return PausedOrUnfinished(
                bToCommand, bHeard,
                {ToTranslate("the service's answer stopped for %2 before its end"),
                 ToTranslate("the service's answer stopped for %2 before its end, after %3"),
                 ToTranslate("the service's answer to %1 stopped for %2 before its end"),
                 ToTranslate("the service's answer to %1 stopped for %2 before its end, after %3")},
                {sCommand, sFor, sHeard});
        case StartTlsRefusal::kNoWholeAnswer:
            return PausedOrUnfinished(bToCommand, bHeard,
                                      {ToTranslate("no whole answer within %2"),
                                       ToTranslate("no whole answer within %2, after %3"),
                                       ToTranslate("no whole answer to %1 within %2"),
                                       ToTranslate("no whole answer to %1 within %2, after %3")},
                                      {sCommand, sFor, sHeard});
    }
    // Reached only by a kind that has no case above, which gives an empty text.
    return {};
}

}  // namespace words

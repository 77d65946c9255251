#include "app/batch_waits.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "words/connection_words.h"
#include "words/say.h"

namespace {

// "5 of 7 bytes", or "5 bytes of standard input" while its end has not been read.
std::string HowMuch(std::size_t iSent, std::optional<std::size_t> iTotal) {
    if (!iTotal) return words::Say("%1 bytes of standard input", {std::to_string(iSent)});
    return words::Say("%1 of %2 bytes", {std::to_string(iSent), std::to_string(*iTotal)});
}

// What became of a text that did not all go out, in one line on standard error: the exit status
// says what the reply did, and this what the sending did.
void SayWhatWasNotSent(Sending sending, const BatchView& view, std::size_t iSent,
                       std::optional<std::size_t> iTotal, std::chrono::milliseconds replyWait) {
    if (iTotal && iSent == *iTotal) return;
    switch (sending) {
        case Sending::kDone:
        case Sending::kInputFailed:
            return;
        case Sending::kAnswered:
            WriteLine(words::Say("%1 sent when the reply ended the run", {HowMuch(iSent, iTotal)}));
            return;
        case Sending::kStalled:
            WriteLine(words::Say("the service took %1, then nothing for %2",
                                 {HowMuch(iSent, iTotal), words::Duration(replyWait.count())}));
            return;
        case Sending::kStopped:
            // Memory that ran out, and TLS that failed, have been said, in the one line such a run
            // ends with.
            if (!view.Failure() || view.MemoryRanOut() || TlsFailed(view)) return;
            WriteLine(
                words::Say("%1 sent when the connection was lost: %2",
                           {HowMuch(iSent, iTotal), words::FailureReason(*view.Failure(), {}, 0)}));
            return;
    }
}

}  // namespace

bool TlsFailed(const BatchView& view) {
    return view.Failure() && view.Failure()->kind == SocketFailure::kTlsFailed;
}

ExitStatus InputUnreadable(int iError) {
    std::fprintf(stderr, "kelvaro: %s\n",
                 words::Say("cannot read standard input: %1", {std::strerror(iError)}).c_str());
    return kExitInputFailed;
}

void BatchWaits::RestartTheTimer() {
    connection.runState.bTimedOut = false;
    TimeOutTimer.SetEnabled(false);
    TimeOutTimer.SetEnabled(true);
}

void BatchWaits::StopTheTimer() {
    connection.runState.bTimedOut = false;
    TimeOutTimer.SetEnabled(false);
}

Sending BatchWaits::UntilSent(InputPump* input) {
    const RunState& state = connection.runState;
    std::size_t iSeenSent = connection.BytesSent();
    std::size_t iSeenBlocks = view.Blocks();
    std::size_t iSeenRead = input != nullptr ? input->BytesRead() : 0;
    // The system's buffer may be large enough to take nothing more for the whole wait while the
    // service reads on: what it holds shrinking is the service taking the text too. Asked only
    // while bytes wait to be taken, so that a short text costs no call more.
    std::size_t iSeenInTheSystem = 0;
    const auto restart = [&] {
        iSeenInTheSystem = connection.BytesWaiting() > 0 ? connection.BytesInTheSystem() : 0;
        RestartTheTimer();
    };
    restart();
    for (;;) {
        // What -I has handed over may all have gone before the input has ended.
        if (view.SentEverything() && (input == nullptr || input->Ended())) return Sending::kDone;
        if (!state.bConnected || output.Failed()) return Sending::kStopped;
        if (input != nullptr && input->Error() != 0) return Sending::kInputFailed;
        // A block ends the sending once all that is to be sent is known: what comes before
        // a slow input's end (a greeting) is no answer to it.
        const bool bAllAtHand = input == nullptr || input->AllAtHand();
        if (view.UntilMatched()) return Sending::kAnswered;
        if (!bReadAll && state.bReplyReceived && bAllAtHand) return Sending::kAnswered;
        if (state.bTimedOut) {
            if (connection.BytesInTheSystem() >= iSeenInTheSystem) return Sending::kStalled;
            restart();
        }
        loop.RunOnce();
        if (input != nullptr) input->Pump();
        const std::size_t iRead = input != nullptr ? input->BytesRead() : 0;
        const bool bMoved = connection.BytesSent() != iSeenSent || iRead != iSeenRead ||
                            (bReadAll && view.Blocks() != iSeenBlocks);
        iSeenSent = connection.BytesSent();
        iSeenBlocks = view.Blocks();
        iSeenRead = iRead;
        if (input != nullptr && !input->Ended() && connection.BytesWaiting() == 0) {
            StopTheTimer();
        } else if (bMoved || !TimeOutTimer.Enabled()) {
            restart();
        }
    }
}

void BatchWaits::UntilTheFirstBlock() {
    const RunState& state = connection.runState;
    while (!state.bReplyReceived && !state.bTimedOut && !output.Failed() && !TlsFailed(view) &&
           !view.MemoryRanOut())
        loop.RunOnce();
}

void BatchWaits::UntilTheServiceIsDone() {
    const RunState& state = connection.runState;
    std::size_t iSeen = view.Blocks();
    while (state.bConnected && !state.bTimedOut && !output.Failed() && !view.UntilMatched()) {
        loop.RunOnce();
        if (view.Blocks() == iSeen) continue;
        iSeen = view.Blocks();
        RestartTheTimer();
    }
}

void BatchWaits::Close() {
    connection.sock.Close();
    while (connection.sock.ClosingInTheBackground())
        loop.RunOnce();
}

ExitStatus BatchWaits::Finish(Sending sending, std::optional<std::size_t> iTotal, bool bEndSending,
                              std::chrono::milliseconds replyWait) {
    const RunState& state = connection.runState;
    const std::size_t iSent = connection.BytesSent();
    if (sending == Sending::kDone && bEndSending) connection.EndSendingOnceSent();
    if (sending != Sending::kAnswered && sending != Sending::kStalled && !output.Failed()) {
        RestartTheTimer();
        if (bReadAll) {
            UntilTheServiceIsDone();
        } else {
            UntilTheFirstBlock();
        }
    }
    Close();
    if (!state.bReplyReceived && state.bTimedOut) view.Say(words::NoReplyWithin(replyWait.count()));
    SayWhatWasNotSent(sending, view, iSent, iTotal, replyWait);
    if (output.Failed()) return kExitOutputFailed;
    if (view.MemoryRanOut()) return kExitOutOfMemory;
    if (const ReplyUntil* until = view.Until()) {
        if (until->Matched()) return kExitReply;
        if (state.bReplyReceived) {
            view.Say(state.bTimedOut
                         ? words::Say("No line matched --until %1 within %2",
                                      {until->Pattern().Text(), words::Duration(replyWait.count())})
                         : words::Say("No line matched --until %1 before the connection ended",
                                      {until->Pattern().Text()}));
        }
        return TlsFailed(view) ? kExitTlsFailed : kExitNoReply;
    }
    // With -a the reply is all the service sends: TLS that fails on the way has cut it short.
    if (state.bReplyReceived && !(bReadAll && TlsFailed(view))) return kExitReply;
    return TlsFailed(view) ? kExitTlsFailed : kExitNoReply;
}

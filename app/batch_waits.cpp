#include "app/batch_waits.h"

#include <cstdio>
#include <cstring>

bool TlsFailed(const BatchView& view) {
    return view.Failure() && view.Failure()->kind == SocketFailure::kTlsFailed;
}

ExitStatus InputUnreadable(int iError) {
    std::fprintf(stderr, "kelvaro: cannot read standard input: %s\n", std::strerror(iError));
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
    RestartTheTimer();
    for (;;) {
        if (view.SentEverything()) return Sending::kDone;
        if (!state.bConnected || output.Failed()) return Sending::kStopped;
        if (input != nullptr && input->Error() != 0) return Sending::kInputFailed;
        // A block ends the sending once all that is to be sent is known: what comes before
        // a slow input's end (a greeting) is no answer to it.
        const bool bAllAtHand = input == nullptr || input->AllAtHand();
        if (!bReadAll && state.bReplyReceived && bAllAtHand) return Sending::kAnswered;
        if (state.bTimedOut) return Sending::kStalled;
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
            RestartTheTimer();
        }
    }
}

void BatchWaits::UntilTheFirstBlock() {
    const RunState& state = connection.runState;
    while (!state.bReplyReceived && !state.bTimedOut && !output.Failed() && !TlsFailed(view))
        loop.RunOnce();
}

void BatchWaits::UntilTheServiceIsDone() {
    const RunState& state = connection.runState;
    std::size_t iSeen = view.Blocks();
    while (state.bConnected && !state.bTimedOut && !output.Failed()) {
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

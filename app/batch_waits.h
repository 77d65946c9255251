#pragma once

#include <cstddef>

#include "app/batch_view.h"
#include "app/input_pump.h"
#include "app/reply_output.h"
#include "net/connection.h"
#include "net/interval_timer.h"
#include "net/poll_loop.h"

// TLS refused after the connection was made (a service that wants a client certificate refuses
// at the first read under TLS 1.3): nothing can come after it.
inline bool TlsFailed(const BatchView& view) {
    return view.Failure() && view.Failure()->kind == SocketFailure::kTlsFailed;
}

// How the text's going out ended.
enum class Sending {
    kDone,         // everything has been handed to the system
    kAnswered,     // the first block came first, and ends the run
    kStalled,      // the service took nothing for the reply wait
    kStopped,      // the connection ended, or standard output failed
    kInputFailed,  // standard input could not be read
};

// The waits after the text has been handed to the socket. Each ends early when standard output
// fails.
struct BatchWaits {
    PollLoop& loop;
    Connection& connection;
    const BatchView& view;
    const ReplyOutput& output;
    IntervalTimer& TimeOutTimer;
    bool bReadAll;

    void RestartTheTimer() {
        connection.runState.bTimedOut = false;
        TimeOutTimer.SetEnabled(false);
        TimeOutTimer.SetEnabled(true);
    }

    // The reply wait starts once the text, or standard input to its end, has all gone out: until
    // then the run waits for as long as the service keeps taking it (and, with -a, keeps
    // sending), and the first block ends it unless -a reads on. While the service holds nothing
    // back and standard input is still open, the wait is the input's, and no time runs out.
    Sending UntilSent(InputPump* input) {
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

    void StopTheTimer() {
        connection.runState.bTimedOut = false;
        TimeOutTimer.SetEnabled(false);
    }

    // A remote close before the reply does not end this wait: only a block, the time-out, or
    // TLS refused do.
    void UntilTheFirstBlock() {
        const RunState& state = connection.runState;
        while (!state.bReplyReceived && !state.bTimedOut && !output.Failed() && !TlsFailed(view))
            loop.RunOnce();
    }

    // Until the service closes or fails, or the wait passes with nothing new: each block starts
    // the wait afresh.
    void UntilTheServiceIsDone() {
        const RunState& state = connection.runState;
        std::size_t iSeen = view.Blocks();
        while (state.bConnected && !state.bTimedOut && !output.Failed()) {
            loop.RunOnce();
            if (view.Blocks() == iSeen) continue;
            iSeen = view.Blocks();
            RestartTheTimer();
        }
    }
};

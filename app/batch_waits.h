#pragma once

#include <cstddef>
#include <optional>

#include "app/batch_view.h"
#include "app/exit_status.h"
#include "app/input_pump.h"
#include "app/reply_output.h"
#include "net/connection.h"
#include "net/interval_timer.h"
#include "net/poll_loop.h"

// TLS refused after the connection was made (a service that wants a client certificate refuses
// at the first read under TLS 1.3): nothing can come after it.
bool TlsFailed(const BatchView& view);

// Says, in one line, why standard input could not be read, and gives the status that says so.
ExitStatus InputUnreadable(int iError);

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

    void RestartTheTimer();
    void StopTheTimer();
    // The reply wait starts once the text, or standard input to its end, has all gone out: until
    // then the run waits for as long as the service keeps taking it (and, with -a, keeps
    // sending), and the first block ends it unless -a reads on. While the service holds nothing
    // back and standard input is still open, the wait is the input's, and no time runs out.
    Sending UntilSent(InputPump* input);
    // A remote close before the reply does not end this wait: only a block, the time-out, TLS
    // refused, or memory that ran out do.
    void UntilTheFirstBlock();
    // Until the service closes or fails, or the wait passes with nothing new: each block starts
    // the wait afresh.
    void UntilTheServiceIsDone();
    // Closes the connection, and waits for a close_notify the socket could not take at once.
    void Close();
    // The rest of every run once its text, or standard input, has been handed over as far as
    // sending went: the end of sending when -N asks, the reply wait, the close, one line for a
    // text that did not all go out (iTotal bytes in all, when known), and the status.
    ExitStatus Finish(Sending sending, std::optional<std::size_t> iTotal, bool bEndSending,
                      std::chrono::milliseconds replyWait);
};

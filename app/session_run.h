#pragma once

#include "app/batch_view.h"
#include "app/batch_waits.h"
#include "app/command_line.h"
#include "app/exit_status.h"

// -I: a session with the service from standard input as it is typed (a terminal) or comes (a
// pipe), on the connection the run has made: each line goes out as it ends (app/session_lines.h),
// and what comes back is written to standard output as it arrives. No reply wait runs while the
// input is open. The session ends when the service closes, or once the input has ended (Ctrl+D)
// and then the reply wait passes with nothing new, as with -a. Status 0 when anything came back
// and 1 when nothing did; 8 when standard input cannot be read, and the run's other statuses as
// for any run.
ExitStatus RunSession(BatchWaits& waits, BatchView& view, const BatchRequest& request);

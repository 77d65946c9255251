#pragma once

#include "app/command_line.h"
#include "app/exit_status.h"

// Checks the address, connects, sends the text once, waits for the first block of the reply or
// for 5000 ms, and closes. Shows nothing; the result is the exit status. Takes the request whole
// so that a long text is let go of once it has been encoded.
ExitStatus RunBatch(BatchRequest request);

#pragma once

#include "app/command_line.h"
#include "app/exit_status.h"

// Checks the address, connects, sends the text once, waits for the first block of the reply or
// for 5000 ms, and closes. Shows nothing; the result is the exit status.
ExitStatus RunBatch(const BatchRequest& request);

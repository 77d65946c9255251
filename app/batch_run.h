#pragma once

#include "app/command_line.h"
#include "app/exit_status.h"
#include "net/host_resolver.h"

// Checks the address, connects, sends the text once, waits for the first block of the reply (or,
// with -a, for the service to be done) or for the reply wait, and closes. Prints nothing but the
// reply's bytes when asked to (-o), and what happens when asked to (-v); the result is the exit
// status. Takes the request whole so that a long text is let go of once it has been encoded.
// lookup answers for host names (-H); tests put their own in place of the system's resolver.
ExitStatus RunBatch(BatchRequest request,
                    HostResolver::LookupFunction lookup = HostResolver::SystemLookup);

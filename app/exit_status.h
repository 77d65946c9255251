#pragma once

// How a run ends; without -o batch mode prints nothing else, so these are its whole report.
enum ExitStatus : int {
    kExitReply = 0,         // a reply block arrived
    kExitNoReply = 1,       // no reply within the reply wait of sending
    kExitUsage = 2,         // a misplaced word on the command line
    kExitBadAddress = 3,    // the address is not four numbers from 0 to 255
    kExitNoConnection = 4,  // the connection could not be made
    kExitNoWindow = 5,      // the window could not be opened
    kExitOutOfMemory = 6,   // memory ran out, said in one line
    kExitOutputFailed = 7,  // standard output could not take the reply
    kExitInputFailed = 8,   // standard input could not be read (-i)
    kExitTlsFailed = 9,     // TLS failed: the handshake, the certificate's check, the session
};

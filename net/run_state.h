#pragma once

// The flags the handlers share; all false at start.
struct RunState {
    bool bConnected = false;      // a connection was asked for and has not been closed since
    bool bReplyReceived = false;  // a block of data has arrived
    bool bTimedOut = false;       // the reply time-out has run out
};

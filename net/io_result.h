#pragma once

// What a call that moves bytes over a connected socket came to, plain or through TLS.
enum class IoResult {
    kDone,                     // bytes moved; the handshake, if any, is done
    kWantRead,                 // call again once the socket is readable
    kWantWrite,                // call again once the socket is writable
    kClosed,                   // the service has ended its sending side (TLS: close_notify)
    kEndedWithoutCloseNotify,  // TLS: the connection ended without saying so
    kFailed,                   // the failure says why: the system's errno, memory, or TLS's words
};

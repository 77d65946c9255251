#pragma once

#include <netdb.h>

#include <cstring>
#include <string>

#include "net/socket_failure.h"

// A failure as the tests compare it: the kind and the error's symbolic name, never the wording a
// person sees, which is the window's.
inline std::string FailureText(const SocketFailure& failure) {
    switch (failure.kind) {
        case SocketFailure::kInvalidPort:
            return "invalid port";
        case SocketFailure::kSystemError:
            return strerrorname_np(failure.iError);
        case SocketFailure::kLookupFailed:
            return std::string("lookup: ") + gai_strerror(failure.iError);
        case SocketFailure::kLookupTimedOut:
            return "lookup timed out";
        case SocketFailure::kLookupNotStarted:
            return std::string("lookup not started: ") + strerrorname_np(failure.iError);
        case SocketFailure::kTlsFailed:
            return "tls: " + failure.sTls;
        case SocketFailure::kProxyFailed:
            return "proxy: " + std::to_string(failure.iProxyTrouble) + " " +
                   std::to_string(failure.iProxyCode);
    }
    return "?";
}

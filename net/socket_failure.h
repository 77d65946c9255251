#pragma once

#include <cstddef>
#include <string>

// What went wrong with a connection, as the socket found it. The core only reports; whoever shows
// it to a person chooses the words.
struct SocketFailure {
    enum Kind {
        kInvalidPort,       // the port is outside 1 to 65535
        kSystemError,       // iError is an errno value
        kLookupFailed,      // iError is a getaddrinfo(3) code other than EAI_SYSTEM
        kLookupTimedOut,    // the lookup took the whole connect time-out
        kLookupNotStarted,  // iError is an errno value: no descriptor or thread for the lookup
        kTlsFailed,         // sTls says why: the handshake, the certificate's check, the session
        kProxyFailed,       // the proxy could not be reached or did not open the way: see proxy
    };
    // With kProxyFailed: what the proxy did.
    enum ProxyTrouble {
        // The connection to the proxy could not be made: iProxyCode is the Kind it failed with
        // and iError that kind's code.
        kProxyUnreachable,
        kProxyTimedOut,          // no way through within the connect time-out
        kProxyClosed,            // the proxy closed the connection before its answer was whole
        kProxyWantsCredentials,  // it takes none of the ways offered: a user and password
        kProxyRefused,           // iProxyCode: SOCKS5's reply code, or HTTP's status
        kProxyBadAnswer,         // it answered in no way its protocol has
        kProxyLookupFailed,      // socks5://: the service's name, looked up here (iError, gai)
    };
    Kind kind = kSystemError;
    int iError = 0;
    // Whether the connection had been made before it failed: lost rather than never made.
    bool bWasConnected = false;
    // Bytes handed to SendData that never reached the system.
    std::size_t iUnsent = 0;
    std::string sTls = {};
    // With kTlsFailed and no sTls: the handshake did not finish within this many milliseconds.
    long long iHandshakeLimitMs = 0;
    // With kTlsFailed: the service's certificate did not pass the check, which trusting it (or
    // skipping the check) would mend.
    bool bCertificateRefused = false;
    // With kTlsFailed: the service answered the handshake in plain text.
    bool bPlainAnswer = false;
    // With bCertificateRefused: what for, as the TLS module says it (tls/interface.h).
    int iRefusedFor = 0;
    // With kTlsFailed: the certificates the service sent before it failed, in lines as
    // TlsSession::Chain writes them and as PEM; empty when it sent none.
    std::string sChain = {};
    std::string sChainPem = {};
    // With kProxyFailed: the proxy as host:port, what it did, its code, and its answer's first
    // line (HTTP's status line).
    std::string sProxyWhere = {};
    int iProxyTrouble = kProxyUnreachable;
    int iProxyCode = 0;
    std::string sProxyAnswer = {};
};

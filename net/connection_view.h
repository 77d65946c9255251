#pragma once

#include <string_view>

#include "net/tcp_socket.h"
#include "net/tls_session.h"

// What the connection reports as it happens, for whoever shows it: the window turns each report
// into its own words and decides what the result box shows; batch mode shows nothing.
class ConnectionView {
  public:
    virtual ~ConnectionView() = default;
    // A connection has been asked for and is being made: bConnected has become true.
    virtual void ConnectionOpened() = 0;
    // secured is the connection's TLS session, once its handshake and check are done; null for a
    // connection without TLS.
    virtual void ConnectionMade(const TlsSession* secured) = 0;
    // Whether the view shows or speaks what comes as text: batch mode writes bytes as they came
    // or nothing, and a text decoded for nobody would cost most of a binary stream's time.
    virtual bool ShowsText() const { return true; }
    // A received block: its bytes as they came off the socket, and, when the view shows text,
    // its text decoded from UTF-8 (a character split between two blocks shows whole with the
    // second; empty otherwise). Line ends are left as they came: how they show is the view's own
    // business.
    virtual void BlockReceived(std::string_view bytes, std::u16string_view sText) = 0;
    // The connection ended in the middle of a character: its first bytes, reported with the last
    // block but held back from its text, end that text as sText (U+FFFD). Just before
    // ConnectionEnded.
    virtual void UnfinishedCharacter(std::u16string_view sText) = 0;
    // bConnected has become false, by either side or by a failure; what ended it, if anything
    // but a Disconnect, is reported just after.
    virtual void ConnectionEnded() = 0;
    virtual void ConnectionFailed(const SocketFailure& failure) = 0;
    // bWithoutCloseNotify: the service closed a TLS connection without saying it was done, so
    // what it sent may have been cut short.
    virtual void ConnectionClosedByHost(bool bWithoutCloseNotify) = 0;
    // More of what was sent has been handed to the system.
    virtual void SendProgress() = 0;
    // Everything sent so far has been handed to the system.
    virtual void SendComplete() = 0;
};

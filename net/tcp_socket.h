#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/connector.h"
#include "net/event_loop.h"
#include "net/host_resolver.h"
#include "net/host_text.h"
#include "net/lingering_close.h"
#include "net/proxy_options.h"
#include "net/proxy_tunnel.h"
#include "net/send_queue.h"
#include "net/socket_failure.h"
#include "net/tls_session.h"
#include "net/transport.h"
#include "net/unique_fd.h"

// Values of State: 0 closed and 7 connected, as every user of the component knows them, and the
// others where a connection that is neither stands; a batch run also tells a connection that
// failed (9) from one still being made.
enum SocketState : int {
    kStateClosed = 0,
    kStateResolving = 4,
    kStateHandshaking = 5,  // TLS: the connection is made and its handshake under way
    kStateConnecting = 6,
    kStateConnected = 7,
    kStatePeerClosed = 8,  // the remote side has closed; Close finishes it
    kStateError = 9,
};

// The events of the socket component. They are only ever raised from the event loop, never from
// inside a call the program makes on the component.
class SocketEvents {
  public:
    virtual ~SocketEvents() = default;
    virtual void sock_Connect() = 0;  // State has become 7
    virtual void sock_DataArrival(std::size_t iBytesTotal) = 0;
    // The remote side has closed its sending side and everything handed to SendData before has
    // gone out: State has become 8.
    virtual void sock_Close() = 0;
    virtual void sock_Error(const SocketFailure& failure) = 0;
    // More of what was handed to SendData has been handed to the system (BytesSent has grown):
    // from the loop only, so not for what a SendData call writes at once.
    virtual void sock_SendProgress() {}
    // Everything handed to SendData has been handed to the system.
    virtual void sock_SendComplete() {}
};

// When each part of making the last connection asked for was done, as far as it went.
struct ConnectTimes {
    using TimePoint = std::chrono::steady_clock::time_point;
    std::optional<TimePoint> lookedUp;   // the host name found; never for an address
    std::optional<TimePoint> connected;  // the TCP connection made
    std::optional<TimePoint> secured;    // the TLS handshake done
};

// A non-blocking TCP client socket driven by an EventLoop.
class TcpSocket {
  public:
    static constexpr std::chrono::milliseconds kConnectTimeout = Connector::kTimeout;

    // lookup answers for host names; tests put their own in place of the system's resolver.
    TcpSocket(EventLoop& loop, SocketEvents& events,
              HostResolver::LookupFunction lookup = HostResolver::SystemLookup);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // The host as its text was read where it was given (net/host_text.h): the address or name to
    // connect to, and the text said of it.
    HostText RemoteHost;
    std::int32_t RemotePort = 0;
    // TLS over the connection, when asked for: the connection counts as made once its handshake
    // and its certificate's check are done, within ConnectTimeout of their own.
    TlsOptions Tls;
    // The limit on the lookup, on each address's connect and on the TLS handshake, each.
    std::chrono::milliseconds ConnectTimeout = kConnectTimeout;
    // The proxy the connection goes through, when one is given: the connection is made to it,
    // and counts as made once it has opened the way to RemoteHost, within ConnectTimeout of its
    // own; TLS then runs through it, checked against RemoteHost.
    std::optional<ProxyOptions> Proxy;

    // Returns at once; success shows later in State, failure as sock_Error. A host name has
    // ConnectTimeout to be looked up; each address it resolves to is then tried in turn, with
    // ConnectTimeout for each.
    void Connect();
    int State() const {
        return state_ == kStateConnecting && connector_.Resolving() ? kStateResolving : state_;
    }
    // Every byte handed over goes out in order and unchanged, unless the connection is closed or
    // fails first: what the kernel does not take at once is queued, also while the connection is
    // still being made. False, and nothing sent, when no connection is open or being made.
    // A write that fails ends the writing only: whatever the service sent before it let go is
    // still delivered, and the failure is reported after it. A service that closes its sending
    // side ends the reading only: what is queued goes on going out, and the close is reported
    // once it has all gone (or the failure, when a write fails first).
    // Taken by value: a long message handed over whole is queued without a copy.
    bool SendData(std::string bytes);
    // All bytes received and not yet taken.
    std::string GetData();
    // Immediate: State is 0 when it returns.
    void Close();
    // Ends the sending side (a TCP FIN, the service's end of input) once everything handed to
    // SendData has gone out; reading goes on.
    void EndSendingOnceSent();
    // More is to be handed to SendData than has been (standard input still being read): a service
    // that has closed its sending side is reported closed once the last of it, handed over after
    // this is set back to false, has gone out, rather than each time the output runs dry.
    void MoreToSend(bool bMore) { open_.bMoreToSend = bMore; }
    // Whether StartTls can begin now: a plain connection is open, still both ways, and everything
    // handed to SendData has gone out.
    bool CanStartTls() const;
    // Turns the open plain connection into a TLS one with Tls, as a protocol's STARTTLS does once
    // the service has said go ahead: State is 5 until the handshake is done, then sock_Connect is
    // raised again, as for a connection made with TLS; a failure ends the connection. What the
    // service sent before the handshake begins is delivered as plain bytes. False, and nothing
    // changed, unless CanStartTls.
    bool StartTls();

    // Bytes handed to the system since the last Connect, whatever became of the connection since.
    std::size_t BytesSent() const { return iBytesSent_; }
    // Bytes handed to SendData that the system has not taken yet.
    std::size_t BytesWaiting() const { return open_.output.Waiting(); }
    // Bytes the system has taken and the service has not yet acknowledged: a service that takes
    // what is sent shows as this shrinking, while the system, its buffer full, takes nothing more.
    std::size_t BytesInTheSystem() const;
    // The TLS session of a connection made with TLS; null otherwise.
    const TlsSession* Secured() const {
        return open_.transport ? open_.transport->Secured() : nullptr;
    }
    // The service ended the connection with TLS without saying it was done (no close_notify):
    // what it sent may have been cut short.
    bool EndedWithoutCloseNotify() const { return bWithoutCloseNotify_; }
    // A closed TLS connection's close_notify is still waiting for the socket to take it, for at
    // most LingeringClose::kLimit: a program about to end waits for this.
    bool ClosingInTheBackground() const { return lingering_.Waiting(); }
    ConnectTimes Times() const { return {connector_.LookedUpAt(), connectedAt_, securedAt_}; }

  private:
    // What the transport waits for, beyond the socket's own reading and writing.
    enum IoNeed : unsigned {
        kNeedsNothing = 0,
        kReadNeedsWritable = 1,   // a TLS read (a key update) waits to write
        kWriteNeedsReadable = 2,  // a TLS write waits to read
    };
    // Everything of one connection, made new by Close as a whole.
    struct Open {
        // The session goes before its socket is closed.
        std::unique_ptr<Transport> transport;
        UniqueFd fd;
        std::string input;
        SendQueue output;
        // SendData was called since the output last ran dry: the loop is to say when it does.
        bool bCompletionDue = false;
        std::size_t iUnsentDropped = 0;  // what a failed write left unsent
        // The first write error of the connection, or the reset a connect completed with:
        // reported once everything received before it has been delivered.
        int pendingError = 0;
        // Why a TLS write failed, when it was TLS and not the system: reported as pendingError.
        std::optional<TlsFailure> pendingTlsFailure;
        // The service has closed its sending side: nothing more is read, and the close is
        // reported once the output has run dry.
        bool bInputEnded = false;
        // EndSendingOnceSent was asked for: done once the output has run dry.
        bool bEndOutput = false;
        bool bMoreToSend = false;
        unsigned ioNeed = kNeedsNothing;
        // close_notify could not be written yet: the FIN waits behind it.
        bool bCloseNotifyWaits = false;
        bool bSendingEnded = false;
        // StartTls has turned an open connection into one being secured: a failure loses it.
        bool bUpgrading = false;
    };

    void OnConnected(UniqueFd fd, int iResetError);
    void OnTunnelled();
    void ProxyFailed(SocketFailure failure);
    void StartHandshake();
    void ReceivePlainBeforeTls();
    void ContinueHandshake();
    void OnReadyToUse();
    void OnReady(unsigned ready);
    std::size_t BytesToRead() const;
    void ReceiveAvailable();
    void EndOfInput();
    void EndSending();
    void ReportCloseOnceDrained();
    int WriteQueued();
    void FlushOutput(bool bFromLoop);
    void StopWriting(int error);
    void ReportWriteFailure();
    bool OutputDrainedUnsaid() const;
    void UpdateInterest();
    void FailWithError(int error);
    void FailTls(const TlsFailure& failure);
    void Fail(SocketFailure failure);
    void CancelTimer();

    EventLoop& loop_;
    SocketEvents& events_;
    Connector connector_;
    ProxyTunnel tunnel_;
    int state_ = kStateClosed;
    Open open_;
    EventLoop::TimerId timer_ = 0;
    // Since the last Connect, whatever became of the connection since.
    std::size_t iBytesSent_ = 0;
    bool bWithoutCloseNotify_ = false;
    std::optional<ConnectTimes::TimePoint> connectedAt_;
    std::optional<ConnectTimes::TimePoint> securedAt_;
    LingeringClose lingering_{loop_};
};

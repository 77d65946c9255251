#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/event_loop.h"
#include "net/host_resolver.h"
#include "net/host_text.h"
#include "net/lingering_close.h"
#include "net/socket_address.h"
#include "net/socket_failure.h"
#include "net/tls_stream.h"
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
    kStateClosing = 8,  // the remote side has closed; Close finishes it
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

// A non-blocking TCP client socket driven by an EventLoop.
class TcpSocket {
  public:
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};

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
    // and its certificate's check are done, within kConnectTimeout of their own.
    TlsOptions Tls;

    // Returns at once; success shows later in State, failure as sock_Error. A host name has
    // kConnectTimeout to be looked up; each address it resolves to is then tried in turn, with
    // kConnectTimeout for each.
    void Connect();
    int State() const { return state_; }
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
    void MoreToSend(bool bMore) { bMoreToSend_ = bMore; }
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
    std::size_t BytesWaiting() const { return output_.size() - outputSent_; }
    // Bytes the system has taken and the service has not yet acknowledged: a service that takes
    // what is sent shows as this shrinking, while the system, its buffer full, takes nothing more.
    std::size_t BytesInTheSystem() const;
    // The TLS session of a connection made with TLS; null otherwise.
    const TlsStream* Secured() const { return tlsStream_.get(); }
    // The service ended the connection with TLS without saying it was done (no close_notify):
    // what it sent may have been cut short.
    bool EndedWithoutCloseNotify() const { return bWithoutCloseNotify_; }
    // A closed TLS connection's close_notify is still waiting for the socket to take it, for at
    // most LingeringClose::kLimit: a program about to end waits for this.
    bool ClosingInTheBackground() const { return lingering_.Waiting(); }

  private:
    void StartConnecting();
    void TryNextAddress();
    void OnConnectReady();
    void OnConnectTimeout();
    void UseAddresses(const std::vector<SocketAddress>& addresses);
    void OnResolved(HostResolver::Result result);
    void OnLookupTimeout();
    void OnConnected();
    void StartHandshake();
    void ReceivePlainBeforeTls();
    void ContinueHandshake();
    void OnReadyToUse();
    void OnReady(unsigned ready);
    ssize_t ReceiveChunk();
    void ReceiveAvailable();
    void ReceiveSecured();
    int WriteSecured();
    void EndOfInput();
    void EndSending();
    void ReportCloseOnceDrained();
    int WriteQueued();
    void FlushOutput(bool bFromLoop);
    void StopWriting(int error);
    void ReportWriteFailure();
    void UpdateInterest();
    void FailWithError(int error);
    void FailTls(const TlsFailure& failure);
    void Fail(SocketFailure failure);
    void CancelTimer();

    EventLoop& loop_;
    SocketEvents& events_;
    HostResolver resolver_;
    int state_ = kStateClosed;
    UniqueFd fd_;
    std::vector<SocketAddress> addresses_;
    std::size_t nextAddress_ = 0;
    int lastError_ = 0;  // of the last address tried
    // The first write error of the connection, or the reset a connect completed with: reported
    // once everything received before it has been delivered.
    int pendingError_ = 0;
    EventLoop::TimerId timer_ = 0;
    std::string input_;
    std::string output_;
    std::size_t outputSent_ = 0;  // bytes at the front of output_ already written
    // SendData was called since the output last ran dry: the loop is to say when it does.
    bool bCompletionDue_ = false;
    std::size_t iUnsentDropped_ = 0;  // what a failed write left unsent
    std::size_t iBytesSent_ = 0;
    // The service has closed its sending side: nothing more is read, and the close is reported
    // once the output has run dry.
    bool bInputEnded_ = false;
    // EndSendingOnceSent was asked for: done once the output has run dry.
    bool bEndOutput_ = false;
    bool bMoreToSend_ = false;
    std::unique_ptr<TlsStream> tlsStream_;
    // What TLS waits for, beyond the socket's own reading and writing.
    bool bReadWantsWrite_ = false;
    bool bWriteWantsRead_ = false;
    bool bWithoutCloseNotify_ = false;
    // close_notify could not be written yet: the FIN waits behind it.
    bool bCloseNotifyWaits_ = false;
    bool bSendingEnded_ = false;
    // StartTls has turned an open connection into one being secured: a failure loses it.
    bool bUpgrading_ = false;
    // Why a TLS write failed, when it was TLS and not the system: reported as pendingError_ is.
    std::optional<TlsFailure> pendingTlsFailure_;
    LingeringClose lingering_{loop_};
};

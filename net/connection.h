#pragma once

#include <cstdint>
#include <string>

#include "net/connection_view.h"
#include "net/event_loop.h"
#include "net/reply_decoder.h"
#include "net/run_state.h"
#include "net/tcp_socket.h"

// Owns the socket component and the flags its handlers share, and handles its events: each
// received block is decoded and raises the reply flag, a remote close or a failure ends the
// connection, and each of these is reported to the view.
class Connection final : private SocketEvents {
  public:
    // view may be null: batch mode shows nothing. lookup answers for host names.
    Connection(EventLoop& loop, ConnectionView* view,
               HostResolver::LookupFunction lookup = HostResolver::SystemLookup);

    RunState runState;
    TcpSocket sock;

    // Asks for a connection, with TLS when tls says so, and returns at once.
    void Open(const HostText& host, std::int32_t iPort, const TlsOptions& tls = {});
    // Closes the connection at once, both ways: State is 0 when this returns.
    void Close();
    // Hands bytes to the socket; false, and nothing sent, when no connection is open or being
    // made. What the system takes at once counts in BytesSent when this returns.
    bool Send(std::string bytes) { return sock.SendData(std::move(bytes)); }
    // The service's end of input, once everything sent has gone out.
    void EndSendingOnceSent() { sock.EndSendingOnceSent(); }
    // More is to be sent than has been: see TcpSocket::MoreToSend.
    void MoreToSend(bool bMore) { sock.MoreToSend(bMore); }
    // TLS on the open plain connection, against the host it was made to; the view is told
    // ConnectionMade again once it is done. False, and nothing changed, when it cannot start now.
    bool CanStartTls() const { return sock.CanStartTls(); }
    bool StartTls(const TlsOptions& tls);
    // Whether the connection last asked for was made, whatever became of it since.
    bool WasMade() const { return bMade_; }
    // Bytes handed to the system since the connection was asked for.
    std::size_t BytesSent() const { return sock.BytesSent(); }
    // Bytes handed over that the system has not taken yet.
    std::size_t BytesWaiting() const { return sock.BytesWaiting(); }
    // Bytes the system has taken that the service has not acknowledged.
    std::size_t BytesInTheSystem() const { return sock.BytesInTheSystem(); }
    // Where the connection last asked for goes: the host as the socket was given it (an IPv6
    // address in brackets), and the port.
    const std::string& Host() const { return sock.RemoteHost.sHost; }
    int Port() const { return sock.RemotePort; }

  private:
    void sock_Connect() override;
    void sock_DataArrival(std::size_t iBytesTotal) override;
    void sock_Close() override;
    void sock_Error(const SocketFailure& failure) override;
    void sock_SendProgress() override;
    void sock_SendComplete() override;

    void MarkDisconnected();
    // Ends the text of what came before: held bytes of a split character as U+FFFD.
    void FinishPlainText();

    ConnectionView* view_;
    ReplyDecoder replyDecoder_;
    bool bMade_ = false;
};

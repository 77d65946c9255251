#pragma once

#include <QString>
#include <QTimer>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "net/connection.h"
#include "net/connection_view.h"
#include "ui/notices.h"
#include "ui/qt_event_loop.h"
#include "ui/result_view.h"
#include "ui/transcript.h"

// One conversation with a service at a time, as the window holds it, with no widget of its own:
// what the Connect, Disconnect and Send clicks do, what the connection reports, the record of it
// all in the transcript, the notices, and how far each send has got.
class Conversation final : private ConnectionView {
  public:
    enum class Phase { kIdle, kConnecting, kConnected };
    // How long a send that has gone out may wait for a reply before it is told itself.
    static constexpr int kUnansweredAfterMs = 1000;
    struct SendOutcome {
        enum { kSent, kNotConnected, kEscapeRefused } result;
        std::size_t iRefusedAt = 0;  // of a refused escape, in code units of the text
    };

    // say tells screen readers; phaseChanged is told each change of phase. lookup answers for
    // host names; tests put their own in place of the system's resolver.
    Conversation(ResultView& result, Transcript& transcript,
                 std::function<void(const QString&, Lasting)> say,
                 std::function<void(Phase)> phaseChanged,
                 HostResolver::LookupFunction lookup = HostResolver::SystemLookup);

    // The Connect click, with the host and port boxes' texts and the TLS switches.
    void Connect(const QString& sHostText, const QString& sPortText, const TlsOptions& tls = {});
    void Disconnect();
    // Start TLS Now: TLS on the open plain connection, once the service has said go ahead.
    bool CanStartTls() const { return connection_.CanStartTls(); }
    void StartTls(const TlsOptions& tls);
    // The Send click: the text as UTF-8 or, with escapes, read through them, and CR LF after it
    // when asked; the host box's text for the notice when no connection is open.
    SendOutcome Send(const QString& sText, bool bEscapes, bool bAppendCrLf,
                     const QString& sHostText);
    // Bytes as they are, as a send of its own.
    void SendBytes(std::string bytes);

    Phase CurrentPhase() const { return phase_; }
    // "127.0.0.1:8008": where the connection last asked for goes, the host as the socket was given
    // it (an IPv6 address in brackets).
    QString Where() const;
    EventLoop& Loop() { return loop_; }

  private:
    struct PendingSend {
        std::string kept;  // what the transcript keeps of it
        std::size_t iSize;
        std::size_t iStartsAt;  // in the bytes handed to the connection since it was opened
    };

    void Tell(NoticeKind kind, NoticeFacts facts = {});
    void SetPhase(Phase phase);
    void RecordSendsThatStarted();

    void ConnectionOpened() override;
    void ConnectionMade(const TlsSession* secured) override;
    void BlockReceived(std::string_view bytes, std::u16string_view sText) override;
    void UnfinishedCharacter(std::u16string_view sText) override;
    void ConnectionEnded() override;
    void ConnectionFailed(const SocketFailure& failure) override;
    void ConnectionClosedByHost(bool bWithoutCloseNotify) override;
    void SendProgress() override;
    void SendComplete() override;

    ResultView& result_;
    Transcript& transcript_;
    std::function<void(const QString&, Lasting)> say_;
    std::function<void(Phase)> phaseChanged_;
    QtEventLoop loop_;
    Connection connection_;
    Phase phase_ = Phase::kIdle;
    // Sends whose first byte has not yet gone out, oldest first, and how much has been handed to
    // the connection in all.
    std::deque<PendingSend> pending_;
    std::size_t iHandedOver_ = 0;
    // Bytes handed over since the connection last said that all had gone out.
    std::size_t iSending_ = 0;
    // Bytes of sends that have all gone out and got no block in answer.
    std::size_t iSentUnanswered_ = 0;
    bool bAnsweredSinceSend_ = false;
    // A send that has gone out is told if no block comes within kUnansweredAfter.
    QTimer unanswered_;
    QString sUnanswered_;
};

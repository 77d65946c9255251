#include "ui/conversation.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "codec/escapes.h"
#include "codec/utf8.h"
#include "net/host_text.h"
#include "net/port_number.h"
#include "words/connection_words.h"
#include "words/say.h"

Conversation::Conversation(ResultView& result, Transcript& transcript,
                           std::function<void(const QString&, Lasting)> say,
                           std::function<void(Phase)> phaseChanged,
                           HostResolver::LookupFunction lookup)
    : result_(result),
      transcript_(transcript),
      say_(std::move(say)),
      phaseChanged_(std::move(phaseChanged)),
      connection_(loop_, this, std::move(lookup)) {
    unanswered_.setSingleShot(true);
    unanswered_.setInterval(kUnansweredAfterMs);
    QObject::connect(&unanswered_, &QTimer::timeout,
                     [this] { say_(sUnanswered_, Lasting::kUntilANewerOne); });
}

void Conversation::Connect(const QString& sHostText, const QString& sPortText,
                           const TlsOptions& tls) {
    iSending_ = 0;
    result_.Clear();
    const auto iPort = ParsePortNumber(sPortText.trimmed().toStdU16String());
    if (!iPort || !IsConnectablePort(*iPort)) {
        Tell(NoticeKind::kBadPort, {.sText = sPortText});
        return;
    }
    const QString sHost = sHostText.trimmed();
    const HostText host = ReadHostText(UTF8_Encode(sHost.toStdU16String()), HostTextMode::kWindow);
    switch (host.kind) {
        case HostText::kBlank:
            Tell(NoticeKind::kBlankHost);
            return;
        case HostText::kRefused:
            Tell(NoticeKind::kBadHost, {.sText = sHost});
            return;
        case HostText::kAddress:
        case HostText::kName:
            connection_.Open(host, *iPort, tls);
            return;
    }
}

void Conversation::Disconnect() {
    iSending_ = 0;
    connection_.Close();
    Tell(NoticeKind::kDisconnected, {.sWhere = Where()});
}

// Once the menu has offered it, the connection may have ended or taken a send: then nothing
// happens, as for a disabled entry.
void Conversation::StartTls(const TlsOptions& tls) {
    if (!connection_.StartTls(tls)) return;
    result_.Clear();
    Tell(NoticeKind::kStartingTls);
}

Conversation::SendOutcome Conversation::Send(const QString& sText, bool bEscapes, bool bAppendCrLf,
                                             const QString& sHostText) {
    result_.Clear();
    if (!connection_.runState.bConnected) {
        Tell(NoticeKind::kNotConnected, {.sText = sHostText});
        return {SendOutcome::kNotConnected};
    }
    const std::u16string sUnits = sText.toStdU16String();
    std::string bytes;
    if (bEscapes) {
        EscapedBytes read = ReadEscapes(sUnits);
        if (const auto* refused = std::get_if<EscapeRefused>(&read)) {
            Tell(NoticeKind::kEscapeRefused,
                 {.sText = QString::fromStdU16String(refused->sEscape),
                  .sReason = QString::fromStdString(words::Say(refused->sRule)),
                  .iBytes = refused->iPosition});
            return {SendOutcome::kEscapeRefused, refused->iOffset};
        }
        bytes = std::move(std::get<std::string>(read));
    } else {
        bytes = UTF8_Encode(sUnits);
    }
    if (bAppendCrLf) bytes += "\r\n";
    SendBytes(std::move(bytes));
    return {SendOutcome::kSent};
}

void Conversation::SendBytes(std::string bytes) {
    const std::size_t iSize = bytes.size();
    pending_.push_back({bytes.substr(0, transcript_.Limit()), iSize, iHandedOver_});
    iHandedOver_ += iSize;
    iSending_ += iSize;
    bAnsweredSinceSend_ = false;
    connection_.Send(std::move(bytes));
    RecordSendsThatStarted();
    Tell(NoticeKind::kSending, {.iBytes = iSending_});
}

// A send is recorded when its first byte is handed to the system (an empty one when all before it
// have been), so that its time, and its place among the blocks received, are when it went out.
void Conversation::RecordSendsThatStarted() {
    bool bRecorded = false;
    while (!pending_.empty() &&
           connection_.BytesSent() >=
               pending_.front().iStartsAt + std::min<std::size_t>(pending_.front().iSize, 1)) {
        transcript_.Sent(pending_.front().kept, pending_.front().iSize);
        pending_.pop_front();
        bRecorded = true;
    }
    if (bRecorded) result_.TranscriptChanged();
}

namespace {

// What is shown only until the connection goes on is heard only until then too.
Lasting HowLong(Showing showing) {
    return showing == Showing::kWithTheConnection || showing == Showing::kUntilTheReply
               ? Lasting::kUntilANewerOne
               : Lasting::kAlways;
}

}  // namespace

void Conversation::Tell(NoticeKind kind, NoticeFacts facts) {
    const Notice notice = MakeNotice(kind, facts);
    switch (notice.recorded) {
        case Recorded::kNot:
            break;
        case Recorded::kAsNotice:
            // In the box a reason stands under what failed; in the record, all is one line.
            transcript_.Notice(QString::fromStdString(words::OneLine(notice.sWords.toStdString()))
                                   .toStdU16String());
            result_.TranscriptChanged();
            break;
        case Recorded::kAsLines:
            transcript_.Notice(notice.sWords.toStdU16String());
            result_.TranscriptChanged();
            break;
        case Recorded::kAsConnectionBegun:
            transcript_.Connecting(facts.sWhere.toStdU16String());
            result_.TranscriptChanged();
            break;
    }
    result_.ShowNotice(notice.sWords, notice.showing);
    // Whatever is told next was asked for since, or answers the send.
    unanswered_.stop();
    if (notice.spoken == Spoken::kAtOnce) say_(notice.sWords, HowLong(notice.showing));
    if (notice.spoken == Spoken::kUnlessAReplyComes) {
        sUnanswered_ = notice.sWords;
        unanswered_.start();
    }
}

void Conversation::SetPhase(Phase phase) {
    phase_ = phase;
    phaseChanged_(phase);
}

QString Conversation::Where() const {
    return QString::fromStdString(words::Where(connection_.Host(), connection_.Port()));
}

void Conversation::ConnectionOpened() {
    pending_.clear();
    iHandedOver_ = 0;
    iSentUnanswered_ = 0;
    SetPhase(Phase::kConnecting);
    Tell(NoticeKind::kConnecting, {.sWhere = Where()});
}

// With TLS, the record has all that was agreed and the certificates the service sent; what is
// said and shown is how safe it is.
void Conversation::ConnectionMade(const TlsSession* secured) {
    SetPhase(Phase::kConnected);
    if (secured == nullptr) {
        Tell(NoticeKind::kConnected, {.sWhere = Where()});
        return;
    }
    Tell(NoticeKind::kConnectedWithTls,
         {.sWhere = Where(),
          .sText = QString::fromStdString(secured->Version()),
          .bChecked = secured->Checked(),
          .sCertificate = QString::fromStdString(secured->ClientCertificate())});
    Tell(NoticeKind::kTlsAgreed, {.sText = QString::fromStdString(secured->Agreed())});
    Tell(NoticeKind::kTlsChain, {.sText = QString::fromStdString(secured->Chain())});
}

void Conversation::BlockReceived(std::string_view bytes, std::u16string_view sText) {
    unanswered_.stop();
    iSentUnanswered_ = 0;
    bAnsweredSinceSend_ = true;
    transcript_.Received(bytes, sText);
    result_.TranscriptChanged();
    result_.ShowBlock(bytes, sText);
}

void Conversation::UnfinishedCharacter(std::u16string_view sText) {
    transcript_.LastBlockEndsWith(sText);
    result_.TranscriptChanged();
    result_.EndLatestText(sText);
}

// What was handed over but never began to go out is recorded as not sent.
void Conversation::ConnectionEnded() {
    RecordSendsThatStarted();
    for (const PendingSend& unsent : std::exchange(pending_, {}))
        transcript_.NotSent(unsent.iSize);
    result_.TranscriptChanged();
    result_.ConnectionEnded();
    SetPhase(Phase::kIdle);
}

// A send that had not all gone out says how much had.
void Conversation::ConnectionFailed(const SocketFailure& failure) {
    NoticeFacts facts{.sWhere = Where(),
                      .sReason = QString::fromStdString(
                          words::FailureReason(failure, connection_.Host(), connection_.Port())),
                      .iRefusedFor = failure.iRefusedFor};
    if (iSending_ != 0) {
        facts.iBytes = iSending_ - std::min(iSending_, failure.iUnsent);
        facts.iOf = iSending_;
        iSending_ = 0;
    }
    if (failure.kind == SocketFailure::kTlsFailed) {
        // The record keeps what the service sent, which is when a user needs to see it.
        if (!failure.sChain.empty()) {
            Tell(NoticeKind::kTlsChain, {.sText = QString::fromStdString(failure.sChain)});
        }
        Tell(failure.bCertificateRefused ? NoticeKind::kCertificateRefused : NoticeKind::kTlsFailed,
             facts);
    } else {
        Tell(failure.bWasConnected ? NoticeKind::kLost : NoticeKind::kCouldNotConnect, facts);
    }
}

// A service may close its side while a send is still going out; the socket then sends the rest
// before it reports the close, and the notice says that it all went.
void Conversation::ConnectionClosedByHost(bool bWithoutCloseNotify) {
    Tell(bWithoutCloseNotify ? NoticeKind::kClosedWithoutCloseNotify : NoticeKind::kClosed,
         {.sWhere = Where(), .iBytes = iSentUnanswered_});
}

void Conversation::SendProgress() {
    RecordSendsThatStarted();
}

void Conversation::SendComplete() {
    RecordSendsThatStarted();
    Tell(NoticeKind::kSent, {.sWhere = Where(), .iBytes = iSending_});
    if (!bAnsweredSinceSend_) iSentUnanswered_ += iSending_;
    iSending_ = 0;
}

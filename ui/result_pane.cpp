#include "ui/result_pane.h"

#include <algorithm>
#include <utility>

#include "ui/hex_dump.h"
#include "ui/notices.h"
#include "ui/window_words.h"

namespace {

constexpr int kRefreshIntervalMs = 50;

// The result box's description names its view; translated when it is asked for, once the
// window's translation is in place.
QString ViewDescription(bool bTranscript, bool bHex) {
    if (bTranscript) {
        return bHex ? WindowWords::tr(
                          "Transcript: the conversation since the window opened, as bytes in hex")
                    : WindowWords::tr(
                          "Transcript: the conversation since the window opened, as text");
    }
    return bHex ? WindowWords::tr("The latest block received, as bytes in hex, 16 to a line")
                : WindowWords::tr("The latest block received, as text");
}

bool GoesWithTheConnection(Showing showing) {
    return showing == Showing::kWithTheConnection || showing == Showing::kInPlaceOfConnecting;
}

bool IsSendProgress(Showing showing) {
    return showing == Showing::kUntilTheReply || showing == Showing::kInPlaceOfSending;
}

}  // namespace

ResultPane::ResultPane(ResultBox* box, const Transcript& transcript,
                       std::function<void(const QString&)> say)
    : QObject(box),
      box_(box),
      transcriptView_(box, transcript),
      say_(std::move(say)),
      blockAnnouncements_(say_) {
    // The box changes for screen readers no more often than its blocks are told.
    new QuietTextChanges(box, BlockAnnouncements::kQuietPeriod);
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    Describe();
}

void ResultPane::ShowAsHex(bool bHex) {
    bHex_ = bHex;
    Describe();
    say_(MakeNotice(bHex ? NoticeKind::kShowingHex : NoticeKind::kShowingText, {}).sWords);
    if (bTranscript_) {
        transcriptView_.Show(bHex_);
    } else if (bBlockShown_) {
        ShowResult();
    }
}

// The transcript shows what the latest-block view would have shown and everything before it;
// switching back shows the latest block as it always would have.
void ResultPane::ShowTranscript(bool bTranscript) {
    bTranscript_ = bTranscript;
    Describe();
    say_(MakeNotice(bTranscript ? NoticeKind::kShowingTranscript : NoticeKind::kShowingLatestBlock,
                    {})
             .sWords);
    TakePendingBlock();
    WrapOnlyANotice();
    if (bTranscript_) {
        transcriptView_.Show(bHex_);
    } else {
        ShowResult();
    }
}

void ResultPane::Clear() {
    refresh_.stop();
    bBlockPending_ = false;
    pendingBytes_.clear();
    pendingText_.clear();
    latestBytes_.clear();
    latestText_.clear();
    bBlockShown_ = false;
    sinceRefresh_.invalidate();
    notice_.clear();
    noticeShowing_ = Showing::kNot;
    blockAnnouncements_.Restart();
    ShowResult();
}

// A notice never discards a received block: one still waiting for its refresh is shown first,
// and the notice under it.
void ResultPane::ShowNotice(const QString& sWords, Showing showing) {
    switch (showing) {
        case Showing::kNot:
            return;
        case Showing::kInPlaceOfConnecting:
            if (!GoesWithTheConnection(noticeShowing_) || bBlockPending_) return;
            break;
        case Showing::kInPlaceOfSending:
            if (!IsSendProgress(noticeShowing_) || bBlockPending_) return;
            break;
        default:
            TakePendingBlock();
            break;
    }
    notice_ = sWords;
    noticeShowing_ = showing;
    ShowResult();
}

void ResultPane::ShowBlock(std::string_view bytes, std::u16string_view sText) {
    pendingBytes_.assign(bytes);
    pendingText_.assign(sText);
    bBlockPending_ = true;
    RefreshSoon();
}

void ResultPane::EndLatestText(std::u16string_view sText) {
    if (bBlockPending_) {
        pendingText_.append(sText);
    } else if (bBlockShown_) {
        latestText_.append(sText);
    }
}

// A notice that the connection is being made, or how far a send has got, goes with it; a
// received block stays, and one still waiting for its refresh shows now, before whatever ended
// the connection.
void ResultPane::ConnectionEnded() {
    TakePendingBlock();
    if (noticeShowing_ != Showing::kUntilTheNextClick) {
        notice_.clear();
        noticeShowing_ = Showing::kNot;
    }
    ShowResult();
}

void ResultPane::TranscriptChanged() {
    if (bTranscript_) RefreshSoon();
}

// A block replaces the block before it and any notice.
void ResultPane::TakePendingBlock() {
    if (!bBlockPending_) return;
    refresh_.stop();
    bBlockPending_ = false;
    latestBytes_ = std::exchange(pendingBytes_, {});
    latestText_ = std::exchange(pendingText_, {});
    bBlockShown_ = true;
    notice_.clear();
    noticeShowing_ = Showing::kNot;
    sinceRefresh_.restart();
    // Told by its text, whichever the view: a reply to a line-based request says it in words.
    blockAnnouncements_.Block(latestText_, latestBytes_.size());
}

void ResultPane::RefreshSoon() {
    if (refresh_.isActive()) return;
    const qint64 wait = sinceRefresh_.isValid() ? kRefreshIntervalMs - sinceRefresh_.elapsed() : 0;
    refresh_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void ResultPane::Refresh() {
    TakePendingBlock();
    sinceRefresh_.restart();
    ShowResult();
}

// A notice alone wraps to the box's width, so that a long one (a TLS failure and its way forward)
// is read whole at any scale and text size; received bytes and the transcript keep their lines
// as they came.
void ResultPane::WrapOnlyANotice() {
    const bool bWrap = !bTranscript_ && !bBlockShown_;
    box_->setLineWrapMode(bWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void ResultPane::ShowResult() {
    WrapOnlyANotice();
    if (bTranscript_) {
        transcriptView_.Update();
        return;
    }
    BoxText shown(bHex_ ? BoxText::kLinesPerParagraph : 1);
    if (bBlockShown_) {
        if (bHex_) {
            shown.AddLines(HexDump(latestBytes_));
        } else {
            shown.AddReceived(latestText_);
        }
    }
    shown.AddLastLine(notice_);
    box_->Show(shown);
}

void ResultPane::Describe() {
    box_->setAccessibleDescription(ViewDescription(bTranscript_, bHex_));
}

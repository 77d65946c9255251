#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "ui/block_announcements.h"
#include "ui/quiet_text_changes.h"
#include "ui/result_box.h"
#include "ui/result_view.h"
#include "ui/transcript.h"
#include "ui/transcript_view.h"

// The one owner of what the result box shows: the latest block received, as text or in hex, with
// the program's notice under it, or the transcript; how often it is refreshed; the description
// that names the view; and what screen readers are told of the blocks and of the box's changes.
class ResultPane final : public QObject, public ResultView {
  public:
    ResultPane(ResultBox* box, const Transcript& transcript,
               std::function<void(const QString&)> say);

    // The bytes of the block shown and of every block after it, in hex, or their text.
    void ShowAsHex(bool bHex);
    // The transcript, or the latest block.
    void ShowTranscript(bool bTranscript);

    void Clear() override;
    void ShowNotice(const QString& sWords, Showing showing) override;
    void ShowBlock(std::string_view bytes, std::u16string_view sText) override;
    void EndLatestText(std::u16string_view sText) override;
    void ConnectionEnded() override;
    void TranscriptChanged() override;

  private:
    void TakePendingBlock();
    void RefreshSoon();
    void Refresh();
    void WrapOnlyANotice();
    void ShowResult();
    void Describe();

    ResultBox* const box_;
    TranscriptView transcriptView_;
    std::function<void(const QString&)> say_;
    BlockAnnouncements blockAnnouncements_;
    bool bHex_ = false;
    bool bTranscript_ = false;
    // The notice under the block, if any, and how it stands.
    QString notice_;
    Showing noticeShowing_ = Showing::kNot;
    // Received blocks reach the box at most once per refresh interval, the latest winning, so
    // that a service that floods the connection cannot keep the window from redrawing; the first
    // after a click shows at once. Kept as received, so that a block that a later one replaces
    // before the refresh costs no more than its copy.
    std::string pendingBytes_;
    std::u16string pendingText_;
    bool bBlockPending_ = false;
    QTimer refresh_;
    QElapsedTimer sinceRefresh_;
    // The block the box shows, as bytes and as text, so that either view can show it.
    std::string latestBytes_;
    std::u16string latestText_;
    bool bBlockShown_ = false;
};

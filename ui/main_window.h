#pragma once

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "net/connection.h"
#include "net/connection_view.h"
#include "ui/announcer.h"
#include "ui/block_announcements.h"
#include "ui/horizontal_line.h"
#include "ui/qt_event_loop.h"
#include "ui/text_to_send_box.h"
#include "ui/transcript.h"
#include "ui/window_keys.h"

// The one window of interactive mode: the remote host and port with the connect button, the text
// to send with the CR LF choice and the send button, and the box that shows the latest block
// received. Places and sizes are in twips; the box and the send row follow the window's size.
class MainWindow final : public QWidget, private ConnectionView {
  public:
    // lookup answers for host names; tests put their own in place of the system's resolver.
    explicit MainWindow(HostResolver::LookupFunction lookup = HostResolver::SystemLookup);

    QPushButton* const ConnectButton;
    QLabel* const RemoteHostIPLabel;
    QLineEdit* const RemoteHostIPTextBox;
    QLineEdit* const RemotePortTextBox;
    HorizontalLine* const Line1;
    QLabel* const TransmitTextLable;
    TextToSendBox* const TransmitTextBox;
    QCheckBox* const SendCrLFCheckBox;
    QPushButton* const SendToRemoteButton;
    HorizontalLine* const Line2;
    QLabel* const TextResultLabel;
    QPlainTextEdit* const ResultTextBox;
    // "Show as Hex" in the result box's menu, and Ctrl+Shift+H: the bytes of the latest block.
    QAction* const ShowAsHexAction;
    // "Show Transcript" in the result box's menu, and Ctrl+Shift+T: the conversation since the
    // last Connect click rather than the latest block; combines with Show as Hex.
    QAction* const ShowTranscriptAction;
    // "Interpret Escapes" in the text box's menu, and Ctrl+Shift+E: Send reads \\ \r \n \t \0 and
    // \xHH in the text as the bytes they stand for, and pastes go in written as escapes.
    QAction* const InterpretEscapesAction;

    Connection& connection() { return connection_; }
    EventLoop& loop() { return loop_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void PlaceControls();
    void SetUpForKeyboardAndScreenReaders();
    void ApplyResizeRule();
    void ConnectButton_Click();
    void SendToRemoteButton_Click();

    void ConnectionOpened() override;
    void ConnectionMade() override;
    void BlockReceived(std::string_view bytes, std::u16string_view sText) override;
    void UnfinishedCharacter(std::u16string_view sText) override;
    void ConnectionEnded() override;
    void ConnectionFailed(const SocketFailure& failure) override;
    void ConnectionClosedByHost() override;
    void SendComplete() override;

    void SetConnectCaption(const QString& sCaption);
    QString Where() const;
    void ShowPlainText(const QString& sText);
    void ShowNotice(const QString& sNotice, bool bLasting);
    std::optional<std::string> TextAsBytes();
    void ShowSendProgress(const QString& sProgress);
    void InterpretEscapes(bool bOn);
    void TakePendingBlock();
    QString LatestBlockAsShown() const;
    void ShowAsHex(bool bHex);
    void ShowTranscript(bool bTranscript);
    void DescribeTheView();
    void ShowResultMenu(const QPoint& position);
    void RefreshResult();
    void ShowResult();

    QtEventLoop loop_;
    Connection connection_;
    Announcer* const announcer_;
    BlockAnnouncements blockAnnouncements_;
    WindowKeys* keys_ = nullptr;
    // The result box shows the latest block and, under it, the program's own notice, if any.
    QString block_;
    QString notice_;
    // A failure, a loss or a close stays until the next click; a connecting or connected notice
    // goes with the connection.
    bool noticeLasts_ = false;
    // Received blocks reach the box at most once per refresh interval, the latest winning, so
    // that a service that floods the connection cannot keep the window from redrawing. The first
    // block after a click shows at once. Kept as received, so that a block that a later one
    // replaces before the refresh costs no more than its copy.
    std::string pendingBytes_;
    std::u16string pendingBlock_;
    bool blockPending_ = false;
    QTimer resultRefresh_;
    // The block the box shows, as bytes and as text, so that either view can show it; empty, and
    // bBlockShown_ false, while the box holds a button's own text instead.
    std::string latestBytes_;
    std::u16string latestText_;
    bool bBlockShown_ = false;
    bool bHexView_ = false;
    bool bTranscriptView_ = false;
    Transcript transcript_;
    // Bytes handed to the socket since it last said that all had gone out, while the box shows
    // how far they have got.
    std::size_t iSending_ = 0;
    // Bytes of sends that have all gone out and got no block in answer.
    std::size_t iSentUnanswered_ = 0;
    bool bAnsweredSinceSend_ = false;
    bool bSendProgressShown_ = false;
    QElapsedTimer sinceRefresh_;
};

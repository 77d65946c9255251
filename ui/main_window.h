#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "ui/announcer.h"
#include "ui/conversation.h"
#include "ui/horizontal_line.h"
#include "ui/laid_out_window.h"
#include "ui/result_box.h"
#include "ui/result_pane.h"
#include "ui/screen_reader_interfaces.h"
#include "ui/text_to_send_box.h"
#include "ui/tls_switches.h"
#include "ui/transcript.h"
#include "ui/window_keys.h"

// The one window of interactive mode: the remote host and port with the connect button, the text
// to send with the CR LF choice and the send button, and the box that shows what comes back.
// Places and sizes are in twips; the box and the send row follow the window's size. What the
// controls do is the conversation's; what the box shows is the result pane's.
class MainWindow final : private OwnScreenReaderInterfaces, public LaidOutWindow {
  public:
    // lookup answers for host names; tests put their own in place of the system's resolver.
    explicit MainWindow(HostResolver::LookupFunction lookup = HostResolver::SystemLookup);

    QPushButton* const ConnectButton;
    QLabel* const RemoteHostIPLabel;
    QLineEdit* const RemoteHostIPTextBox;
    QLineEdit* const RemotePortTextBox;
    // Under the host box while the next connection is to use TLS: "TLS", or "TLS, unchecked".
    QLabel* const TlsMarkLabel;
    HorizontalLine* const Line1;
    QLabel* const TransmitTextLable;
    TextToSendBox* const TransmitTextBox;
    QCheckBox* const SendCrLFCheckBox;
    QPushButton* const SendToRemoteButton;
    HorizontalLine* const Line2;
    QLabel* const TextResultLabel;
    ResultBox* const ResultTextBox;
    // "Show as Hex" in the result box's menu, and Ctrl+Shift+H: the bytes of the latest block.
    QAction* const ShowAsHexAction;
    // "Show Transcript" in the result box's menu, and Ctrl+Shift+T: the conversation since the
    // window opened rather than the latest block; combines with Show as Hex.
    QAction* const ShowTranscriptAction;
    // "Clear Transcript" in the result box's menu.
    QAction* const ClearTranscriptAction;
    // "Save Transcript…" in the result box's menu, and Ctrl+S: the transcript as the view shows
    // it, in a file.
    QAction* const SaveTranscriptAction;
    // "Interpret Escapes" in the text box's menu, and Ctrl+Shift+E: Send reads \\ \r \n \t \0 and
    // \xHH in the text as the bytes they stand for, and pastes go in written as escapes.
    QAction* const InterpretEscapesAction;

    Conversation& conversation() { return conversation_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void PlaceControls();
    void SetUpForKeyboardAndScreenReaders();
    void SetUpActions();
    void ApplyResizeRule();
    void ConnectButton_Click();
    void SendToRemoteButton_Click();
    void PhaseChanged(Conversation::Phase phase);
    void DescribeHostBoxes();
    void ShowResultMenu(const QPoint& position);

    Announcer* const announcer_;
    Transcript transcript_;
    ResultPane* const resultPane_;
    Conversation conversation_;
    WindowKeys* const keys_;

  public:
    // The TLS entries of the host box's menu, made after the conversation they act on.
    TlsSwitches* const TlsEntries;
};

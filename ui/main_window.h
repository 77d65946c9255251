#pragma once

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "net/connection.h"
#include "net/connection_view.h"
#include "ui/horizontal_line.h"
#include "ui/qt_event_loop.h"

// The one window of interactive mode: the remote host and port with the connect button, the text
// to send with the CR LF choice and the send button, and the box that shows the latest block
// received. Places and sizes are in twips; the box and the send row follow the window's size.
class MainWindow final : public QWidget, private ConnectionView {
  public:
    MainWindow();

    QPushButton* const ConnectButton;
    QLabel* const RemoteHostIPLabel;
    QLineEdit* const RemoteHostIPTextBox;
    QLineEdit* const RemotePortTextBox;
    HorizontalLine* const Line1;
    QLabel* const TransmitTextLable;
    QLineEdit* const TransmitTextBox;
    QCheckBox* const SendCrLFCheckBox;
    QPushButton* const SendToRemoteButton;
    HorizontalLine* const Line2;
    QLabel* const TextResultLabel;
    QPlainTextEdit* const ResultTextBox;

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

    void SetResultText(std::u16string_view sText) override;
    void ShowNotice(std::u16string_view sNotice) override;
    void UpdateNotice(std::u16string_view sNotice) override;
    void SetConnectCaption(std::u16string_view sCaption) override;
    void ShowResultNow(const QString& sText);
    void ShowOwnNotice(const QString& sNotice);
    void RefreshResult();

    QtEventLoop loop_;
    Connection connection_;
    // Received blocks reach the box at most once per refresh interval, the latest winning, so
    // that a service that floods the connection cannot keep the window from redrawing. Invalid
    // until the first block, and again after each button's own text.
    QString pendingResult_;
    QTimer resultRefresh_;
    QElapsedTimer sinceRefresh_;
    // The result box shows one of the program's own notices, which the connection's next
    // notice replaces.
    bool noticeShown_ = false;
};

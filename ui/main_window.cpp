#include "ui/main_window.h"

#include <QFontDatabase>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "app/port_number.h"
#include "codec/escapes.h"
#include "codec/utf8.h"
#include "net/host_text.h"
#include "ui/app_icon.h"
#include "ui/checkable_menu_entry.h"
#include "ui/failure_words.h"
#include "ui/focus_style.h"
#include "ui/hex_dump.h"
#include "ui/line_breaks.h"
#include "ui/shown_escapes.h"
#include "ui/transcript_text.h"
#include "ui/twips.h"

namespace {

constexpr int kRefreshIntervalMs = 50;

// Left, top, width and height in twips.
struct Place {
    int left, top, width, height;
};
constexpr Place kConnectButton{120, 120, 1455, 492};
constexpr Place kRemoteHostIPLabel{1980, 0, 2172, 372};
constexpr Place kRemoteHostIPTextBox{1920, 240, 1212, 300};
constexpr Place kRemotePortTextBox{3240, 240, 852, 300};
constexpr Place kTransmitTextLable{120, 1080, 1212, 252};
constexpr Place kTransmitTextBox{120, 1320, 3972, 375};
constexpr Place kSendCrLFCheckBox{120, 1800, 1572, 252};
constexpr Place kSendToRemoteButton{2880, 1800, 1095, 372};
constexpr Place kTextResultLabel{120, 2400, 1212, 252};
constexpr Place kResultTextBox{120, 2640, 4092, 2412};
constexpr int kLine1Y = 960;
constexpr int kLine2Y = 2280;
constexpr int kLineX2 = 4440;
constexpr int kLineBorderWidth = 4;
constexpr int kClientWidth = 4305;
constexpr int kClientHeight = 5160;
// What the resize rule keeps free right of and below what follows the window's size.
constexpr int kRightMargin = 300;
constexpr int kBottomMargin = 500;
// Where Send, kept kRightMargin inside the width, meets the check box; and the send row's end.
constexpr int kMinimumWidth =
    kSendCrLFCheckBox.left + kSendCrLFCheckBox.width + kSendToRemoteButton.width + kRightMargin;
constexpr int kMinimumHeight = kLine2Y + 60;

void PlaceControl(QWidget* control, const Twips& twips, Place place) {
    control->setGeometry(twips.ToPixelsX(place.left), twips.ToPixelsY(place.top),
                         twips.ToPixelsX(place.width), twips.ToPixelsY(place.height));
}

// The result box's description names its view: [transcript][hex].
const QString kViewDescriptions[2][2] = {
    {QStringLiteral("The latest block received, as text"),
     QStringLiteral("The latest block received, as bytes in hex, 16 to a line")},
    {QStringLiteral("Transcript: the conversation since Connect, as text"),
     QStringLiteral("Transcript: the conversation since Connect, as bytes in hex")},
};

// A text quoted in a notice, cut short so that a stray paste cannot flood the result box.
QString Quoted(const QString& text) {
    constexpr qsizetype kLongest = 20;
    const QString shown = text.size() <= kLongest ? text : text.left(kLongest) + QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString ByteCount(std::size_t iBytes) {
    return iBytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(iBytes);
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

MainWindow::MainWindow(HostResolver::LookupFunction lookup)
    : ConnectButton(Named(new QPushButton(QStringLiteral("&Connect"), this), "ConnectButton")),
      RemoteHostIPLabel(
          Named(new QLabel(QStringLiteral("Remote Host-IP      Port"), this), "RemoteHostIPLabel")),
      RemoteHostIPTextBox(
          Named(new QLineEdit(QStringLiteral("localhost"), this), "RemoteHostIPTextBox")),
      RemotePortTextBox(Named(new QLineEdit(QStringLiteral("4321"), this), "RemotePortTextBox")),
      Line1(Named(new HorizontalLine(this, 0, kLine1Y, kLineX2, kLineBorderWidth), "Line1")),
      TransmitTextLable(
          Named(new QLabel(QStringLiteral("Text to send"), this), "TransmitTextLable")),
      TransmitTextBox(Named(new TextToSendBox(this), "TransmitTextBox")),
      SendCrLFCheckBox(
          Named(new QCheckBox(QStringLiteral("&Append CRLF"), this), "SendCrLFCheckBox")),
      SendToRemoteButton(
          Named(new QPushButton(QStringLiteral("&Send"), this), "SendToRemoteButton")),
      Line2(Named(new HorizontalLine(this, 0, kLine2Y, kLineX2, kLineBorderWidth), "Line2")),
      TextResultLabel(Named(new QLabel(QStringLiteral("Result"), this), "TextResultLabel")),
      ResultTextBox(Named(new QPlainTextEdit(this), "ResultTextBox")),
      ShowAsHexAction(new QAction(QStringLiteral("Show as &Hex"), this)),
      ShowTranscriptAction(new QAction(QStringLiteral("Show &Transcript"), this)),
      InterpretEscapesAction(new QAction(QStringLiteral("Interpret &Escapes"), this)),
      connection_(loop_, this, std::move(lookup)),
      announcer_(new Announcer(this)),
      blockAnnouncements_([this](const QString& sWords) { announcer_->Announce(sWords); }) {
    setWindowTitle(QStringLiteral("Kelvaro Interface"));
    setWindowIcon(AppIcon());
    // Small enough that every caption and text fits the controls' sizes at any DPI.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    PlaceControls();
    SetUpForKeyboardAndScreenReaders();
    ResultTextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    ResultTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultTextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Replies that line up in columns stay lined up.
    QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixedFont.setPointSize(font.pointSize());
    ResultTextBox->setFont(fixedFont);
    // The default of 32,767 characters would cut a long paste without a word.
    TransmitTextBox->setMaxLength(std::numeric_limits<int>::max());
    for (QLabel* label : {RemoteHostIPLabel, TransmitTextLable, TextResultLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }

    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButton_Click(); });
    connect(SendToRemoteButton, &QPushButton::clicked, this,
            [this] { SendToRemoteButton_Click(); });
    connect(TransmitTextBox, &QLineEdit::returnPressed, SendToRemoteButton,
            &QPushButton::animateClick);
    // Ctrl+Shift+H, which no text box takes, switches the view wherever the focus is.
    ShowAsHexAction->setCheckable(true);
    ShowAsHexAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    ShowAsHexAction->setShortcutContext(Qt::WindowShortcut);
    addAction(ShowAsHexAction);
    connect(ShowAsHexAction, &QAction::toggled, this, [this](bool bHex) { ShowAsHex(bHex); });
    ShowTranscriptAction->setCheckable(true);
    ShowTranscriptAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    ShowTranscriptAction->setShortcutContext(Qt::WindowShortcut);
    addAction(ShowTranscriptAction);
    connect(ShowTranscriptAction, &QAction::toggled, this,
            [this](bool bTranscript) { ShowTranscript(bTranscript); });
    InterpretEscapesAction->setCheckable(true);
    InterpretEscapesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    InterpretEscapesAction->setShortcutContext(Qt::WindowShortcut);
    addAction(InterpretEscapesAction);
    TransmitTextBox->SetEscapesAction(InterpretEscapesAction);
    connect(InterpretEscapesAction, &QAction::toggled, this,
            [this](bool bOn) { InterpretEscapes(bOn); });
    ResultTextBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ResultTextBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowResultMenu(position); });
    DescribeTheView();
    keys_ = new WindowKeys(*this);
    resultRefresh_.setSingleShot(true);
    connect(&resultRefresh_, &QTimer::timeout, this, [this] { RefreshResult(); });
}

void MainWindow::PlaceControls() {
    const Twips twips(*this);
    PlaceControl(ConnectButton, twips, kConnectButton);
    PlaceControl(RemoteHostIPLabel, twips, kRemoteHostIPLabel);
    PlaceControl(RemoteHostIPTextBox, twips, kRemoteHostIPTextBox);
    PlaceControl(RemotePortTextBox, twips, kRemotePortTextBox);
    PlaceControl(TransmitTextLable, twips, kTransmitTextLable);
    PlaceControl(TransmitTextBox, twips, kTransmitTextBox);
    PlaceControl(SendCrLFCheckBox, twips, kSendCrLFCheckBox);
    PlaceControl(SendToRemoteButton, twips, kSendToRemoteButton);
    PlaceControl(TextResultLabel, twips, kTextResultLabel);
    PlaceControl(ResultTextBox, twips, kResultTextBox);
    resize(twips.ToPixelsX(kClientWidth), twips.ToPixelsY(kClientHeight));
    // Never so narrow that Send slides over the check box, nor so low that the send row is cut.
    setMinimumSize(twips.ToPixelsX(kMinimumWidth), twips.ToPixelsY(kMinimumHeight));
}

// Tab order follows the rows; the result box passes Tab on instead of taking it as text, and can
// be read, selected and copied but not typed into. Each box is named for screen readers by its
// own name alone: the label over the host and port boxes carries both captions, so it labels
// neither.
void MainWindow::SetUpForKeyboardAndScreenReaders() {
    ResultTextBox->setTabChangesFocus(true);
    ResultTextBox->setReadOnly(true);
    ResultTextBox->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    ResultTextBox->setFocusPolicy(Qt::StrongFocus);
    // The other controls' own focus marks stand out well enough; these two have a faint one or
    // none.
    auto* const focusStyle = new FocusStyle;
    focusStyle->setParent(this);
    SendCrLFCheckBox->setStyle(focusStyle);
    ResultTextBox->setStyle(focusStyle);
    TransmitTextLable->setBuddy(TransmitTextBox);
    TextResultLabel->setBuddy(ResultTextBox);
    RemoteHostIPTextBox->setAccessibleName(QStringLiteral("Remote Host-IP"));
    RemotePortTextBox->setAccessibleName(QStringLiteral("Port"));
    TransmitTextBox->setAccessibleName(QStringLiteral("Text to send"));
    ResultTextBox->setAccessibleName(QStringLiteral("Result"));
    CheckableMenuEntry::TellEveryCheckableEntryThisWay();
}

// Showing a window clears the mark of keyboard focus until the first key; the window is meant to
// be used from the keyboard from the start, so the focused control is marked at once.
void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

// With W and H the window's outer size, frame included: the send row and the result box follow
// the size once the window is tall enough to show some of the box.
void MainWindow::ApplyResizeRule() {
    const Twips twips(*this);
    const QRect frame = frameGeometry();
    const int W = twips.FromPixelsX(frame.width());
    const int H = twips.FromPixelsY(frame.height());
    if (H <= kResultTextBox.top + kBottomMargin) return;

    TransmitTextBox->resize(twips.ToPixelsX(W - kRightMargin), TransmitTextBox->height());
    Line1->SetX2(W);
    Line2->SetX2(W);
    ResultTextBox->resize(twips.ToPixelsX(W - kRightMargin),
                          twips.ToPixelsY(H - kResultTextBox.top - kBottomMargin));
    SendToRemoteButton->move(twips.ToPixelsX(W - kSendToRemoteButton.width - kRightMargin),
                             SendToRemoteButton->y());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyResizeRule();
}

// A window manager frames the window after it is first laid out, which moves it without
// resizing it: the outer size is only true from then on.
void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ApplyResizeRule();
}

void MainWindow::ConnectButton_Click() {
    iSending_ = 0;
    blockAnnouncements_.Restart();
    if (connection_.runState.bConnected) {
        connection_.Shutdown();
        return;
    }
    transcript_.Clear();
    ShowPlainText(QString());
    const QString sPort = RemotePortTextBox->text();
    const auto iPort = ParsePortNumber(sPort.trimmed().toStdU16String());
    if (!iPort || *iPort == 0) {
        ShowNotice(QStringLiteral("%1 is not a port number.\nEnter a whole number from 1 to 65535.")
                       .arg(Quoted(sPort)),
                   true);
        return;
    }
    const QString sHost = RemoteHostIPTextBox->text().trimmed();
    const HostText host = ReadHostText(UTF8_Encode(sHost.toStdU16String()), HostTextMode::kWindow);
    switch (host.kind) {
        case HostText::kBlank:
            ShowNotice(QStringLiteral("No remote host to connect to.\nEnter its name or address."),
                       true);
            return;
        case HostText::kRefused:
            ShowNotice(QStringLiteral("%1 is not a host name or address.\n"
                                      "Enter a name, IPv6, or n.n.n.n (0-255).")
                           .arg(Quoted(sHost)),
                       true);
            return;
        case HostText::kAddress:
        case HostText::kName:
            connection_.Open(host.sHost, *iPort);
            return;
    }
}

void MainWindow::SendToRemoteButton_Click() {
    blockAnnouncements_.Restart();
    ShowPlainText(QString());
    if (!connection_.runState.bConnected) {
        const QString sNotice = QStringLiteral("No connected to ") + RemoteHostIPTextBox->text();
        transcript_.Notice(sNotice.toStdU16String());
        ShowPlainText(sNotice);
        announcer_->Announce(block_);
        return;
    }
    std::optional<std::string> bytes = TextAsBytes();
    if (!bytes) return;
    if (SendCrLFCheckBox->checkState() != Qt::Unchecked) *bytes += "\r\n";
    transcript_.Sent(*bytes);
    iSending_ += bytes->size();
    bAnsweredSinceSend_ = false;
    connection_.sock.SendData(std::move(*bytes));
    ShowSendProgress(QStringLiteral("Sending %1\u2026").arg(ByteCount(iSending_)));
}

// The text as UTF-8 or, with escapes on, read through them. An escape that is refused is named in
// the result box, with the cursor put on it, and nothing goes out.
std::optional<std::string> MainWindow::TextAsBytes() {
    const std::u16string sText = TransmitTextBox->text().toStdU16String();
    if (!TransmitTextBox->Escapes()) return UTF8_Encode(sText);
    EscapedBytes read = ReadEscapes(sText);
    if (auto* bytes = std::get_if<std::string>(&read)) return std::move(*bytes);
    const auto& refused = std::get<EscapeRefused>(read);
    ShowNotice(QStringLiteral("%1 at %2: %3\nNothing was sent.")
                   .arg(QString::fromStdU16String(refused.sEscape))
                   .arg(refused.iPosition)
                   .arg(QString::fromStdString(refused.sRule)),
               true);
    TransmitTextBox->setFocus();
    TransmitTextBox->setCursorPosition(static_cast<int>(refused.iOffset));
    return std::nullopt;
}

// How far a send has got stands in the box as a notice that goes with the next block or click,
// neither spoken nor recorded: the reply is spoken, and the transcript has the send.
void MainWindow::ShowSendProgress(const QString& sProgress) {
    TakePendingBlock();
    notice_ = sProgress;
    noticeLasts_ = false;
    bSendProgressShown_ = true;
    ShowResult();
}

void MainWindow::SendComplete() {
    if (bSendProgressShown_ && !blockPending_) {
        ShowSendProgress(QStringLiteral("Sent %1 to %2").arg(ByteCount(iSending_), Where()));
    }
    if (!bAnsweredSinceSend_) iSentUnanswered_ += iSending_;
    iSending_ = 0;
}

void MainWindow::InterpretEscapes(bool bOn) {
    TransmitTextBox->SetEscapes(bOn);
    announcer_->Announce(bOn ? QStringLiteral("Escapes on") : QStringLiteral("Escapes off"));
}

void MainWindow::ConnectionOpened() {
    iSentUnanswered_ = 0;
    SetConnectCaption(QStringLiteral("Disconnect"));
    ShowNotice(QStringLiteral("Connecting to %1\u2026").arg(Where()), false);
}

// In the box only while it still says that the connection is being made; in the transcript always.
void MainWindow::ConnectionMade() {
    const QString sNotice = QStringLiteral("Connected to %1").arg(Where());
    if (!notice_.isEmpty() && !noticeLasts_ && !blockPending_ && !bSendProgressShown_) {
        ShowNotice(sNotice, false);
        return;
    }
    transcript_.Notice(sNotice.toStdU16String());
    if (bTranscriptView_) ShowResult();
}

void MainWindow::BlockReceived(std::string_view bytes, std::u16string_view sText) {
    iSentUnanswered_ = 0;
    bAnsweredSinceSend_ = true;
    transcript_.Received(bytes, sText);
    pendingBytes_.assign(bytes);
    pendingBlock_.assign(sText);
    blockPending_ = true;
    if (resultRefresh_.isActive()) return;
    const qint64 wait = sinceRefresh_.isValid() ? kRefreshIntervalMs - sinceRefresh_.elapsed() : 0;
    resultRefresh_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

// The latest block's text ends with it, whether it is still waiting for its refresh or shown.
void MainWindow::UnfinishedCharacter(std::u16string_view sText) {
    transcript_.LastBlockEndsWith(sText);
    if (blockPending_) {
        pendingBlock_.append(sText);
    } else if (bBlockShown_) {
        latestText_.append(sText);
        block_ = LatestBlockAsShown();
    }
}

// A notice that the connection is being made, or has been, goes with it; a received block stays,
// and one still waiting for its refresh shows now, before whatever ended the connection.
void MainWindow::ConnectionEnded() {
    TakePendingBlock();
    if (!noticeLasts_) notice_.clear();
    ShowResult();
    SetConnectCaption(QStringLiteral("Connect"));
}

// Alt and the caption's first letter clicks the button, whichever caption it shows. Screen
// readers are told of the new caption in the notification: Qt 6.4 reports a name change on AT-SPI
// with the object where the new name belongs, which Orca cannot speak.
void MainWindow::SetConnectCaption(const QString& sCaption) {
    ConnectButton->setText(QLatin1Char('&') + sCaption);
    keys_->ConnectCaptionChanged(sCaption == QLatin1String("Disconnect"));
    announcer_->Announce(sCaption + QStringLiteral(" button"));
}

// What failed on the first line and why on the second, so that neither is cut off at the box's
// width.
void MainWindow::ConnectionFailed(const SocketFailure& failure) {
    const QString sWhat = failure.bWasConnected
                              ? QStringLiteral("Connection to %1 lost").arg(Where())
                              : QStringLiteral("Could not connect to %1").arg(Where());
    QString sReason = FailureReason(failure, QString::fromStdString(connection_.sock.RemoteHost),
                                    connection_.sock.RemotePort);
    // A send that had not all gone out says how much had.
    if (iSending_ != 0) {
        sReason += QStringLiteral("\n%1 of %2 sent")
                       .arg(iSending_ - std::min(iSending_, failure.iUnsent))
                       .arg(ByteCount(iSending_));
        iSending_ = 0;
    }
    ShowNotice(sWhat + QLatin1Char('\n') + sReason, true);
}

// A service may close its side while a send is still going out; the socket then sends the rest
// before it reports the close, and the notice says that it all went.
void MainWindow::ConnectionClosedByHost() {
    QString sNotice = QStringLiteral("Connection closed by %1").arg(Where());
    if (iSentUnanswered_ != 0) {
        sNotice += QStringLiteral("\nAll %1 sent").arg(ByteCount(iSentUnanswered_));
    }
    ShowNotice(sNotice, true);
}

// The host as the socket was given it, which writes an IPv6 address in brackets.
QString MainWindow::Where() const {
    return QString::fromStdString(connection_.sock.RemoteHost) + QLatin1Char(':') +
           QString::number(connection_.sock.RemotePort);
}

// What the buttons show replaces at once everything in the box and anything still waiting from
// the connection; the first block after it shows at once too.
void MainWindow::ShowPlainText(const QString& sText) {
    resultRefresh_.stop();
    blockPending_ = false;
    pendingBytes_.clear();
    pendingBlock_.clear();
    latestBytes_.clear();
    latestText_.clear();
    bBlockShown_ = false;
    sinceRefresh_.invalidate();
    block_ = sText;
    notice_.clear();
    bSendProgressShown_ = false;
    ShowResult();
}

// A notice never discards a received block: one still waiting for its refresh is shown first,
// and the notice under it.
void MainWindow::ShowNotice(const QString& sNotice, bool bLasting) {
    TakePendingBlock();
    transcript_.Notice(sNotice.toStdU16String());
    notice_ = sNotice;
    noticeLasts_ = bLasting;
    bSendProgressShown_ = false;
    ShowResult();
    announcer_->Announce(notice_);
}

// A block replaces the block before it and any notice.
void MainWindow::TakePendingBlock() {
    if (!blockPending_) return;
    resultRefresh_.stop();
    blockPending_ = false;
    latestBytes_ = std::exchange(pendingBytes_, {});
    latestText_ = std::exchange(pendingBlock_, {});
    bBlockShown_ = true;
    block_ = LatestBlockAsShown();
    notice_.clear();
    bSendProgressShown_ = false;
    sinceRefresh_.restart();
    // Told by its text, whichever the view: a reply to a line-based request says it in words.
    blockAnnouncements_.Block(latestText_, latestBytes_.size());
}

// A hex dump ends without a line break of its own: the notice under it starts on a line of its own.
QString MainWindow::LatestBlockAsShown() const {
    return bHexView_ ? HexDumpForTheBox(latestBytes_) + QLatin1Char('\n')
                     : LineBreaksForTheBox(latestText_);
}

// The view applies to the block the box shows now and to every block after it; the program's
// own notices stay text.
void MainWindow::ShowAsHex(bool bHex) {
    bHexView_ = bHex;
    DescribeTheView();
    announcer_->Announce(bHex ? QStringLiteral("Showing the bytes in hex")
                              : QStringLiteral("Showing the text"));
    if (bBlockShown_) block_ = LatestBlockAsShown();
    if (bBlockShown_ || bTranscriptView_) ShowResult();
}

// The transcript shows what the latest-block view would have shown and everything before it;
// switching back shows the latest block as it always would have.
void MainWindow::ShowTranscript(bool bTranscript) {
    bTranscriptView_ = bTranscript;
    DescribeTheView();
    announcer_->Announce(bTranscript ? QStringLiteral("Showing the transcript")
                                     : QStringLiteral("Showing the latest block"));
    TakePendingBlock();
    ShowResult();
}

void MainWindow::DescribeTheView() {
    ResultTextBox->setAccessibleDescription(kViewDescriptions[bTranscriptView_][bHexView_]);
}

// The box's own menu (copy, select all), and the choice of view.
void MainWindow::ShowResultMenu(const QPoint& position) {
    QMenu* const menu = ResultTextBox->createStandardContextMenu(position);
    menu->addSeparator();
    menu->addAction(ShowAsHexAction);
    menu->addAction(ShowTranscriptAction);
    menu->exec(ResultTextBox->viewport()->mapToGlobal(position));
    delete menu;
}

void MainWindow::RefreshResult() {
    TakePendingBlock();
    ShowResult();
}

// The transcript view opens at its newest entry, where the conversation goes on.
void MainWindow::ShowResult() {
    if (!bTranscriptView_) {
        ShowWithEscapes(ResultTextBox, block_ + notice_);
        return;
    }
    ShowWithEscapes(ResultTextBox, TranscriptForTheBox(transcript_, bHexView_));
    ResultTextBox->moveCursor(QTextCursor::End);
}

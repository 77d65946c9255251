#include "ui/main_window.h"

#include <QFontDatabase>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <limits>

#include "ui/app_icon.h"
#include "ui/focus_style.h"
#include "ui/notices.h"
#include "ui/renamed_control.h"
#include "ui/text_box_interface.h"
#include "ui/transcript_saving.h"
#include "ui/twips.h"
#include "ui/window_switch.h"
#include "ui/window_words.h"

namespace {

// Left, top, width and height in twips.
struct Place {
    int left, top, width, height;
};
constexpr Place kConnectButton{120, 120, 1455, 492};
constexpr Place kRemoteHostIPLabel{1980, 0, 2172, 372};
constexpr Place kRemoteHostIPTextBox{1920, 240, 1212, 300};
constexpr Place kRemotePortTextBox{3240, 240, 852, 300};
constexpr Place kTlsMarkLabel{1980, 570, 2172, 252};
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
// The text the places and sizes are drawn for, before the desktop's scale: small enough that
// every caption and text fits the controls' sizes at any DPI, and as much larger as the desktop
// asks, with the controls.
constexpr double kPointSize = 8.0;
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

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

MainWindow::MainWindow(HostResolver::LookupFunction lookup)
    : LaidOutWindow(kPointSize),
      ConnectButton(Named(new QPushButton(WindowWords::tr("&Connect"), this), "ConnectButton")),
      RemoteHostIPLabel(Named(new QLabel(WindowWords::tr("Remote Host-IP      Port"), this),
                              "RemoteHostIPLabel")),
      RemoteHostIPTextBox(
          Named(new QLineEdit(QStringLiteral("localhost"), this), "RemoteHostIPTextBox")),
      RemotePortTextBox(Named(new QLineEdit(QStringLiteral("4321"), this), "RemotePortTextBox")),
      TlsMarkLabel(Named(new QLabel(this), "TlsMarkLabel")),
      Line1(Named(new HorizontalLine(this, 0, kLine1Y, kLineX2, kLineBorderWidth), "Line1")),
      TransmitTextLable(
          Named(new QLabel(WindowWords::tr("Te&xt to send"), this), "TransmitTextLable")),
      TransmitTextBox(Named(new TextToSendBox(this), "TransmitTextBox")),
      SendCrLFCheckBox(
          Named(new QCheckBox(WindowWords::tr("&Append CRLF"), this), "SendCrLFCheckBox")),
      SendToRemoteButton(
          Named(new QPushButton(WindowWords::tr("&Send"), this), "SendToRemoteButton")),
      Line2(Named(new HorizontalLine(this, 0, kLine2Y, kLineX2, kLineBorderWidth), "Line2")),
      TextResultLabel(Named(new QLabel(WindowWords::tr("&Result"), this), "TextResultLabel")),
      ResultTextBox(Named(new ResultBox(this), "ResultTextBox")),
      ShowAsHexAction(new QAction(WindowWords::tr("Show as &Hex"), this)),
      ShowTranscriptAction(new QAction(WindowWords::tr("Show &Transcript"), this)),
      ClearTranscriptAction(new QAction(WindowWords::tr("Clear Transcr&ipt"), this)),
      SaveTranscriptAction(new QAction(WindowWords::tr("&Save Transcript\u2026"), this)),
      InterpretEscapesAction(new QAction(WindowWords::tr("Interpret &Escapes"), this)),
      announcer_(new Announcer(this)),
      resultPane_(new ResultPane(ResultTextBox, transcript_,
                                 [this](const QString& sWords) { announcer_->Announce(sWords); })),
      conversation_(
          *resultPane_, transcript_,
          [this](const QString& sWords, Lasting lasting) { announcer_->Announce(sWords, lasting); },
          [this](Conversation::Phase phase) { PhaseChanged(phase); }, std::move(lookup)),
      keys_(new WindowKeys(*this, {ConnectButton, SendToRemoteButton, SendCrLFCheckBox,
                                   RemoteHostIPTextBox, RemotePortTextBox, ResultTextBox})),
      TlsEntries(new TlsSwitches(
          *this, *RemoteHostIPTextBox, *TlsMarkLabel, conversation_,
          [this](const QString& sWords) { announcer_->Announce(sWords); },
          [this] { DescribeHostBoxes(); })) {
    setWindowTitle(WindowWords::tr("Kelvaro Interface"));
    setWindowIcon(AppIcon());

    PlaceControls();
    SetUpForKeyboardAndScreenReaders();
    DescribeHostBoxes();
    SetUpActions();
    ResultTextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    ResultTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultTextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Replies that line up in columns stay lined up.
    QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixedFont.setPointSizeF(font().pointSizeF());
    ResultTextBox->setFont(fixedFont);
    // The default of 32,767 characters would cut a long paste without a word.
    TransmitTextBox->setMaxLength(std::numeric_limits<int>::max());
    for (QLabel* label : {RemoteHostIPLabel, TlsMarkLabel, TransmitTextLable, TextResultLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }

    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButton_Click(); });
    connect(SendToRemoteButton, &QPushButton::clicked, this,
            [this] { SendToRemoteButton_Click(); });
    connect(TransmitTextBox, &QLineEdit::returnPressed, SendToRemoteButton,
            &QPushButton::animateClick);
    ResultTextBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ResultTextBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowResultMenu(position); });
}

void MainWindow::PlaceControls() {
    const Twips twips(*this);
    PlaceControl(ConnectButton, twips, kConnectButton);
    PlaceControl(RemoteHostIPLabel, twips, kRemoteHostIPLabel);
    PlaceControl(RemoteHostIPTextBox, twips, kRemoteHostIPTextBox);
    PlaceControl(RemotePortTextBox, twips, kRemotePortTextBox);
    PlaceControl(TlsMarkLabel, twips, kTlsMarkLabel);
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
    // The styles' own focus marks are faint (the text boxes' and the check box's), missing (the
    // result box's) or dotted (the buttons', under some styles). The text box's escapes mark
    // grows with its text.
    auto* const focusStyle = new FocusStyle;
    focusStyle->setParent(this);
    for (QWidget* control : std::initializer_list<QWidget*>{
             ConnectButton, RemoteHostIPTextBox, RemotePortTextBox, TransmitTextBox,
             SendCrLFCheckBox, SendToRemoteButton, ResultTextBox})
        control->setStyle(focusStyle);
    TransmitTextLable->setBuddy(TransmitTextBox);
    TransmitTextBox->SayWith([this](const QString& sWords) { announcer_->Announce(sWords); });
    TextResultLabel->setBuddy(ResultTextBox);
    // The host and port boxes' captions share one label, which can carry a mnemonic for neither:
    // each has a key of its own, which screen readers say as its shortcut.
    for (const auto& [box, key] :
         {std::pair{RemoteHostIPTextBox, Qt::Key_H}, std::pair{RemotePortTextBox, Qt::Key_P}}) {
        const QKeySequence sequence(Qt::ALT | key);
        box->setProperty(kBoxShortcut, sequence);
        auto* const shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, box,
                [target = box] { target->setFocus(Qt::ShortcutFocusReason); });
    }
    RemoteHostIPTextBox->setAccessibleName(WindowWords::tr("Remote Host-IP"));
    RemotePortTextBox->setAccessibleName(WindowWords::tr("Port"));
    TransmitTextBox->setAccessibleName(WindowWords::tr("Text to send"));
    ResultTextBox->setAccessibleName(WindowWords::tr("Result"));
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

// The window's switches, on Ctrl+Shift keys that no text box takes, wherever the focus is.
void MainWindow::SetUpActions() {
    connect(WindowSwitch(*this, ShowAsHexAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)),
            &QAction::toggled, resultPane_, &ResultPane::ShowAsHex);
    connect(
        WindowSwitch(*this, ShowTranscriptAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)),
        &QAction::toggled, resultPane_, &ResultPane::ShowTranscript);
    connect(ClearTranscriptAction, &QAction::triggered, this, [this] {
        transcript_.Clear();
        resultPane_->TranscriptChanged();
        announcer_->Announce(MakeNotice(NoticeKind::kTranscriptCleared, {}).sWords);
    });
    // Ctrl+S from anywhere in the window, as a document's Save: no box takes it.
    SaveTranscriptAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveTranscriptAction->setShortcutContext(Qt::WindowShortcut);
    addAction(SaveTranscriptAction);
    connect(SaveTranscriptAction, &QAction::triggered, this, [this] {
        const TranscriptSaving saving{
            .window = *this, .focusBack = *ResultTextBox, .say = [this](const QString& sWords) {
                announcer_->Announce(sWords);
            }};
        saving.Save(transcript_, ShowAsHexAction->isChecked());
    });
    connect(
        WindowSwitch(*this, InterpretEscapesAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)),
        &QAction::toggled, this, [this](bool bOn) {
            TransmitTextBox->SetEscapes(bOn);
            announcer_->Announce(
                MakeNotice(bOn ? NoticeKind::kEscapesOn : NoticeKind::kEscapesOff, {}).sWords);
        });
    TransmitTextBox->SetEscapesAction(InterpretEscapesAction);
}

void MainWindow::ConnectButton_Click() {
    if (conversation_.CurrentPhase() == Conversation::Phase::kIdle) {
        conversation_.Connect(RemoteHostIPTextBox->text(), RemotePortTextBox->text(),
                              TlsEntries->Options());
    } else {
        conversation_.Disconnect();
    }
}

// A refused escape is named in the result box, and the cursor put on it.
void MainWindow::SendToRemoteButton_Click() {
    const Conversation::SendOutcome outcome = conversation_.Send(
        TransmitTextBox->text(), TransmitTextBox->Escapes(),
        SendCrLFCheckBox->checkState() != Qt::Unchecked, RemoteHostIPTextBox->text());
    if (outcome.result == Conversation::SendOutcome::kSent) TransmitTextBox->TextSent();
    if (outcome.result == Conversation::SendOutcome::kEscapeRefused) {
        TransmitTextBox->setFocus();
        TransmitTextBox->setCursorPosition(static_cast<int>(outcome.iRefusedAt));
    }
}

// The caption says what a click will do; Alt and its first letter clicks it. Screen readers hear
// what happened from the notices, and the caption from the button when it has the focus. The
// host and port stay where the connection goes until it ends: read-only, and said to be.
void MainWindow::PhaseChanged(Conversation::Phase phase) {
    const bool bIdle = phase == Conversation::Phase::kIdle;
    ConnectButton->setText(bIdle ? WindowWords::tr("&Connect") : WindowWords::tr("&Disconnect"));
    TellScreenReadersOfTheNewName(ConnectButton);
    keys_->PhaseChanged(bIdle);
    for (QLineEdit* box : {RemoteHostIPTextBox, RemotePortTextBox}) {
        box->setReadOnly(!bIdle);
        QPalette palette;
        if (!bIdle) palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
        box->setPalette(palette);
    }
    DescribeHostBoxes();
}

// What screen readers hear of the host and port boxes beyond their names: that they are read-only
// while connected, and whether the next connection uses TLS.
void MainWindow::DescribeHostBoxes() {
    QStringList hostWords;
    hostWords << TlsEntries->Description();
    const QString sReadOnly =
        conversation_.CurrentPhase() == Conversation::Phase::kIdle
            ? QString()
            : WindowWords::tr("Read-only while connected to %1").arg(conversation_.Where());
    if (!sReadOnly.isEmpty()) hostWords << sReadOnly;
    RemoteHostIPTextBox->setAccessibleDescription(hostWords.join(QStringLiteral(". ")));
    RemoteHostIPTextBox->setToolTip(RemoteHostIPTextBox->accessibleDescription());
    RemotePortTextBox->setAccessibleDescription(sReadOnly);
}

// The box's own menu (copy, select all), and the choice of view.
void MainWindow::ShowResultMenu(const QPoint& position) {
    QMenu* const menu = ResultTextBox->createStandardContextMenu(position);
    menu->addSeparator();
    menu->addAction(ShowAsHexAction);
    menu->addAction(ShowTranscriptAction);
    menu->addAction(ClearTranscriptAction);
    menu->addAction(SaveTranscriptAction);
    menu->exec(ResultTextBox->viewport()->mapToGlobal(position));
    delete menu;
}

#include "ui/main_window.h"

#include <QResizeEvent>
#include <string>

#include "app/port_number.h"
#include "codec/utf8.h"
#include "ui/app_icon.h"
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
constexpr int kClientWidth = 4305;
constexpr int kClientHeight = 5160;
// What the resize rule keeps free right of and below what follows the window's size.
constexpr int kRightMargin = 300;
constexpr int kBottomMargin = 500;

void PlaceControl(QWidget* control, const Twips& twips, Place place) {
    control->setGeometry(twips.ToPixelsX(place.left), twips.ToPixelsY(place.top),
                         twips.ToPixelsX(place.width), twips.ToPixelsY(place.height));
}

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

MainWindow::MainWindow()
    : ConnectButton(Named(new QPushButton(QStringLiteral("Connect"), this), "ConnectButton")),
      RemoteHostIPLabel(
          Named(new QLabel(QStringLiteral("Remote Host-IP      Port"), this), "RemoteHostIPLabel")),
      RemoteHostIPTextBox(
          Named(new QLineEdit(QStringLiteral("localhost"), this), "RemoteHostIPTextBox")),
      RemotePortTextBox(Named(new QLineEdit(QStringLiteral("4321"), this), "RemotePortTextBox")),
      Line1(Named(new HorizontalLine(this, 0, 960, 4440, 4), "Line1")),
      TransmitTextLable(
          Named(new QLabel(QStringLiteral("Text to send"), this), "TransmitTextLable")),
      TransmitTextBox(Named(new QLineEdit(this), "TransmitTextBox")),
      SendCrLFCheckBox(
          Named(new QCheckBox(QStringLiteral("Append CRLF"), this), "SendCrLFCheckBox")),
      SendToRemoteButton(
          Named(new QPushButton(QStringLiteral("Send"), this), "SendToRemoteButton")),
      Line2(Named(new HorizontalLine(this, 0, 2280, 4440, 4), "Line2")),
      TextResultLabel(Named(new QLabel(QStringLiteral("Result"), this), "TextResultLabel")),
      ResultTextBox(Named(new QPlainTextEdit(this), "ResultTextBox")),
      connection_(loop_, this) {
    setWindowTitle(QStringLiteral("Kelvaro Interface"));
    setWindowIcon(AppIcon());
    // Small enough that every caption and text fits the controls' sizes at any DPI.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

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
    ResultTextBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    ResultTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultTextBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QLabel* label : {RemoteHostIPLabel, TransmitTextLable, TextResultLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }

    resize(twips.ToPixelsX(kClientWidth), twips.ToPixelsY(kClientHeight));

    connect(ConnectButton, &QPushButton::clicked, this, [this] { ConnectButton_Click(); });
    connect(SendToRemoteButton, &QPushButton::clicked, this,
            [this] { SendToRemoteButton_Click(); });
    resultRefresh_.setSingleShot(true);
    connect(&resultRefresh_, &QTimer::timeout, this, [this] { RefreshResult(); });
}

// With W and H the window's outer size, frame included: the send row and the result box follow
// the size once the window is tall enough to show some of the box.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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

void MainWindow::ConnectButton_Click() {
    if (connection_.runState.bConnected) {
        connection_.Shutdown();
        return;
    }
    const QString sPort = RemotePortTextBox->text();
    const auto iPort = ParsePortNumber(sPort.toStdU16String());
    if (!iPort) {
        ShowResultNow(QStringLiteral("\"%1\" is not a port number: enter a whole number from 1 to "
                                     "65535.")
                          .arg(sPort));
        return;
    }
    connection_.Open(RemoteHostIPTextBox->text().toStdString(), *iPort);
}

void MainWindow::SendToRemoteButton_Click() {
    ShowResultNow(QString());
    if (!connection_.runState.bConnected) {
        ShowResultNow(QStringLiteral("No connected to ") + RemoteHostIPTextBox->text());
        return;
    }
    std::string bytes = UTF8_Encode(TransmitTextBox->text().toStdU16String());
    if (SendCrLFCheckBox->checkState() != Qt::Unchecked) bytes += "\r\n";
    connection_.sock.SendData(bytes);
}

void MainWindow::SetResultText(std::u16string_view sText) {
    pendingResult_ = ToQString(sText);
    if (resultRefresh_.isActive()) return;
    const qint64 wait = sinceRefresh_.isValid() ? kRefreshIntervalMs - sinceRefresh_.elapsed() : 0;
    resultRefresh_.start(static_cast<int>(std::max<qint64>(0, wait)));
}

void MainWindow::RefreshResult() {
    ResultTextBox->setPlainText(pendingResult_);
    pendingResult_.clear();
    sinceRefresh_.restart();
}

// What the buttons show replaces at once anything still waiting from the connection, and the
// first block after it shows at once too: only a stream of blocks waits for the refresh interval.
void MainWindow::ShowResultNow(const QString& sText) {
    resultRefresh_.stop();
    pendingResult_.clear();
    ResultTextBox->setPlainText(sText);
    sinceRefresh_.invalidate();
}

void MainWindow::SetConnectCaption(std::u16string_view sCaption) {
    ConnectButton->setText(ToQString(sCaption));
}

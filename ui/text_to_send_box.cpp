#include "ui/text_to_send_box.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include "codec/escapes.h"
#include "ui/focus_style.h"
#include "ui/notices.h"
#include "ui/window_words.h"

namespace {

// "\x" in the box's own colour on a mark of the focus colour, which stands 3 to 1 against the box.
QPixmap EscapesMark(const QLineEdit& box, int iSize) {
    const qreal dRatio = box.devicePixelRatioF();
    QPixmap pixmap(QSize(iSize, iSize) * dRatio);
    pixmap.setDevicePixelRatio(dRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FocusStyle::FocusColour(box.palette()));
    painter.drawRoundedRect(QRectF(0, 0, iSize, iSize), iSize / 5.0, iSize / 5.0);
    QFont font = box.font();
    font.setBold(true);
    font.setPixelSize(iSize * 3 / 4);
    painter.setFont(font);
    painter.setPen(box.palette().color(QPalette::Base));
    painter.drawText(QRectF(0, 0, iSize, iSize), Qt::AlignCenter, QStringLiteral("\\x"));
    return pixmap;
}

// As large as the box shows the icon of an action at its end.
QIcon EscapesMark(const QLineEdit& box) {
    return QIcon(
        EscapesMark(box, box.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &box)));
}

}  // namespace

TextToSendBox::TextToSendBox(QWidget* parent)
    : QLineEdit(parent), mark_(new QAction(WindowWords::tr("Escapes are on"), this)) {
    mark_->setToolTip(WindowWords::tr("Escapes are on: \\\\ \\r \\n \\t \\0 \\xHH"));
}

void TextToSendBox::SetEscapes(bool bOn) {
    if (bOn == bEscapes_) return;
    bEscapes_ = bOn;
    // In the box only while escapes are on: a hidden action's button stays on the box, where
    // screen readers would still find it.
    if (bOn) {
        mark_->setIcon(EscapesMark(*this));
        addAction(mark_, QLineEdit::TrailingPosition);
        setText(QString::fromStdU16String(WriteEscapes(text().toStdU16String())));
    } else {
        removeAction(mark_);
    }
    setAccessibleDescription(bOn ? QStringLiteral("Escapes are on: backslash r, n, t, 0 and x "
                                                  "with two hex digits are read as bytes")
                                 : QString());
}

// Always while escapes are on. A text with a line break turns them on (which is said, as the
// switch always is): a one-line box shows a line break as a space while it sends it as it is, so
// the breaks would go out unseen.
bool TextToSendBox::PastesAsEscapes(const QString& sPasted) {
    if (bEscapes_) return true;
    const bool bBreaks = sPasted.contains(QLatin1Char('\n')) || sPasted.contains(QLatin1Char('\r'));
    if (bBreaks && escapesAction_ != nullptr) escapesAction_->setChecked(true);
    return bEscapes_;
}

void TextToSendBox::PasteWritten(const QString& text) {
    insert(QString::fromStdU16String(WriteEscapes(text.toStdU16String())));
}

void TextToSendBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) && !isReadOnly() &&
        PastesAsEscapes(QGuiApplication::clipboard()->text())) {
        PasteWritten(QGuiApplication::clipboard()->text());
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        const bool bUp = event->key() == Qt::Key_Up;
        if (bUp || event->key() == Qt::Key_Down) {
            const std::optional<SendHistory::Text> recalled =
                bUp ? history_.Older(Current()) : history_.Newer(Current());
            if (recalled) {
                Recall(*recalled);
            } else if (say_) {
                // Nothing changes in the box, which a screen reader would leave unsaid.
                const NoticeKind end = history_.Empty() ? NoticeKind::kNothingSentYet
                                       : bUp            ? NoticeKind::kNoOlderText
                                                        : NoticeKind::kNoNewerText;
                say_(MakeNotice(end, {}).sWords);
            }
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// The escapes setting first: turning it on writes the box's text as escapes, which the recalled
// text then replaces.
void TextToSendBox::Recall(const SendHistory::Text& recalled) {
    if (escapesAction_ != nullptr && recalled.bEscapes != bEscapes_) {
        escapesAction_->setChecked(recalled.bEscapes);
    }
    setText(recalled.sText);
}

// X11's middle click pastes the selection.
void TextToSendBox::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
        PastesAsEscapes(clipboard->text(QClipboard::Selection))) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        PasteWritten(clipboard->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// A drag from within the box moves text that is already written as escapes.
void TextToSendBox::dropEvent(QDropEvent* event) {
    if (event->source() != this && event->mimeData()->hasText() &&
        PastesAsEscapes(event->mimeData()->text())) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        PasteWritten(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

void TextToSendBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* const menu = createStandardContextMenu();
    // The standard menu's actions have no names: its Paste is known by its text.
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(QLineEdit::tr("&Paste"))) continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, [this] {
            const QString sPasted = QGuiApplication::clipboard()->text();
            if (PastesAsEscapes(sPasted)) {
                PasteWritten(sPasted);
            } else {
                paste();
            }
        });
    }
    if (escapesAction_ != nullptr) {
        menu->addSeparator();
        menu->addAction(escapesAction_);
    }
    menu->exec(event->globalPos());
    delete menu;
}

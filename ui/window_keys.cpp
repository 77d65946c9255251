#include "ui/window_keys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

WindowKeys::WindowKeys(QWidget& window, const Controls& controls)
    : QObject(&window),
      connectButton_(controls.connectButton),
      sendButton_(controls.sendButton),
      checkBox_(controls.checkBox),
      resultBox_(controls.resultBox),
      otherMnemonic_(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_D), &window)) {
    // Outside a dialog only autoDefault makes a push button take Enter as Space.
    for (QPushButton* button : {controls.connectButton, controls.sendButton})
        button->setAutoDefault(true);
    for (QLineEdit* box : {controls.hostBox, controls.portBox}) {
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (bIdle_) connectButton_->animateClick();
        });
    }
    controls.checkBox->installEventFilter(this);
    // Menus opened from the keyboard, whichever way and from whichever box.
    qApp->installEventFilter(this);
    // Qt maps the Menu key under X, not Shift+F10.
    auto* const openMenu = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    connect(openMenu, &QShortcut::activated, this, [this] { OpenFocusedMenu(); });
}

void WindowKeys::PhaseChanged(bool bIdle) {
    bIdle_ = bIdle;
    otherMnemonic_->setKey(QKeySequence(Qt::ALT | (bIdle ? Qt::Key_D : Qt::Key_C)));
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnter(event) && watched == checkBox_) {
        sendButton_->animateClick();
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        bMenuByKeyboard_ =
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    } else if (event->type() == QEvent::Show && bMenuByKeyboard_) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) MakeTheFirstEntryActive(menu);
    }
    return QObject::eventFilter(watched, event);
}

// A menu opened from the keyboard starts on its first entry, as menus elsewhere on the desktop
// do: a screen reader then says the menu and the entry, rather than nothing.
void WindowKeys::MakeTheFirstEntryActive(QMenu* menu) {
    bMenuByKeyboard_ = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled()) continue;
        menu->setActiveAction(action);
        return;
    }
}

// As the Menu key would: a keyboard context-menu event at the focused box's cursor.
void WindowKeys::OpenFocusedMenu() {
    QWidget* const focused = QApplication::focusWidget();
    if (focused == nullptr) return;
    QWidget* target = focused;
    if (focused == resultBox_) target = resultBox_->viewport();
    const QRect cursor = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint at =
        cursor.isValid() ? target->mapFrom(focused, cursor.center()) : target->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menuEvent);
}

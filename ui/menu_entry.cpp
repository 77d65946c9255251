/*
 * Answers a screen reader's questions about one action by asking the QAction, and the menu showing
 * it, afresh at each call; nothing is kept in between. Window, parent, state and place all start
 * from Menu() and give null, invisible or an empty rectangle when no menu is open. Name, shortcut
 * and pressing come from the action itself, so they work without a menu.
 */
#include "ui/menu_entry.h"
#include "ui/window_words.h"

MenuEntry::MenuEntry(QAction* action) : QAccessibleObject(action) {}

// An action without a parent passes the first test too, as qobject_cast gives null for null.
bool MenuEntry::IsFor(const QAction* action) {
    return qobject_cast<const QMenu*>(action->parent()) == nullptr && !action->isSeparator() &&
           action->menu() == nullptr;
}

// The cast holds because the constructor takes nothing but a QAction.
QAction* MenuEntry::Action() const {
    return static_cast<QAction*>(object());
}

QMenu* MenuEntry::Menu() const {
    for (QObject* shownIn : Action()->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(shownIn);
        // An action can belong to several menus, and to widgets that are no menus; the first menu
        // on screen counts.
        if (menu != nullptr && menu->isVisible()) return menu;
    }
    return nullptr;
}

QWindow* MenuEntry::window() const {
    QMenu* const menu = Menu();
    return menu != nullptr ? menu->windowHandle() : nullptr;
}

QAccessibleInterface* MenuEntry::parent() const {
    QMenu* const menu = Menu();
    return menu != nullptr ? QAccessible::queryAccessibleInterface(menu) : nullptr;
}

QString MenuEntry::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name: {
            const QString sCaption = QString(Action()->text()).remove(QLatin1Char('&'));
            return !Action()->isCheckable() || Action()->isChecked()
                       ? sCaption
                       : WindowWords::tr("%1, not checked").arg(sCaption);
        }
        case QAccessible::Accelerator:
            return Action()->shortcut().toString(QKeySequence::NativeText);
        default:
            return QString();
    }
}

QAccessible::State MenuEntry::state() const {
    QAccessible::State state;
    QMenu* const menu = Menu();
    state.invisible = menu == nullptr || !Action()->isVisible();
    state.disabled = !Action()->isEnabled();
    state.focusable = true;
    state.focused = menu != nullptr && menu->activeAction() == Action();
    state.checkable = Action()->isCheckable();
    state.checked = Action()->isChecked();
    return state;
}

QRect MenuEntry::rect() const {
    QMenu* const menu = Menu();
    if (menu == nullptr) return QRect();
    const QRect inMenu = menu->actionGeometry(Action());
    // actionGeometry counts from the menu's corner, while screen readers expect screen
    // coordinates.
    return QRect(menu->mapToGlobal(inMenu.topLeft()), inMenu.size());
}

void* MenuEntry::interface_cast(QAccessible::InterfaceType type) {
    // The cast picks the right base: a void pointer made from plain this would not point at the
    // action interface.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList MenuEntry::actionNames() const {
    return {pressAction()};
}

// As a click on the entry: it ticks or clears, or does what it does, and the menu closes.
void MenuEntry::doAction(const QString& actionName) {
    if (actionName != pressAction() || !Action()->isEnabled()) return;
    // Closed first, because trigger() runs the connected slots before it returns, and one of them
    // may open a dialog.
    if (QMenu* const menu = Menu()) menu->close();
    Action()->trigger();
}

// AT-SPI reads a key binding as "mnemonic;full path;shortcut", and screen readers say the last
// part after an entry's name. The menu's own letter is shown underlined and needs no saying.
QStringList MenuEntry::keyBindingsForAction(const QString& actionName) const {
    if (actionName != pressAction() || Action()->shortcut().isEmpty()) return {};
    // The two empty strings keep the shortcut in third place.
    return {QString(), QString(), Action()->shortcut().toString(QKeySequence::NativeText)};
}

/*
 * Describes checkable actions to assistive technology through a factory that Qt asks for an
 * object's accessible interface. An entry keeps no state of its own: name, state, place and parent
 * are read from the action and from whichever menu shows it at that moment. Without a visible menu
 * it reports itself invisible, with no window, parent or rectangle.
 */
#include "ui/checkable_menu_entry.h"

#include <QAccessible>

namespace {

// For a null result Qt goes on to its other factories, so actions that cannot be checked keep
// their usual treatment.
QAccessibleInterface* EntryFor(const QString&, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    return action != nullptr && action->isCheckable() ? new CheckableMenuEntry(action) : nullptr;
}

}  // namespace

CheckableMenuEntry::CheckableMenuEntry(QAction* action) : QAccessibleObject(action) {}

void CheckableMenuEntry::TellEveryCheckableEntryThisWay() {
    [[maybe_unused]] static const bool bInstalled = [] {
        QAccessible::installFactory(EntryFor);
        return true;
    }();
}

QAction* CheckableMenuEntry::Action() const {
    return static_cast<QAction*>(object());
}

QMenu* CheckableMenuEntry::Menu() const {
    // An action can belong to several menus and other widgets, such as a tool bar; only a menu on
    // screen can give it a place and a parent.
    for (QObject* shownIn : Action()->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(shownIn);
        if (menu != nullptr && menu->isVisible()) return menu;
    }
    return nullptr;
}

QWindow* CheckableMenuEntry::window() const {
    QMenu* const menu = Menu();
    return menu != nullptr ? menu->windowHandle() : nullptr;
}

QAccessibleInterface* CheckableMenuEntry::parent() const {
    QMenu* const menu = Menu();
    return menu != nullptr ? QAccessible::queryAccessibleInterface(menu) : nullptr;
}

QString CheckableMenuEntry::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name: {
            // The ampersand marks the mnemonic letter and is not to be read out: an unticked
            // "&Wrap" is named "Wrap, not checked".
            const QString sCaption = QString(Action()->text()).remove(QLatin1Char('&'));
            return Action()->isChecked() ? sCaption : sCaption + QStringLiteral(", not checked");
        }
        case QAccessible::Accelerator:
            return Action()->shortcut().toString(QKeySequence::NativeText);
        default:
            return QString();
    }
}

QAccessible::State CheckableMenuEntry::state() const {
    QAccessible::State state;
    QMenu* const menu = Menu();
    state.invisible = menu == nullptr || !Action()->isVisible();
    state.disabled = !Action()->isEnabled();
    state.focusable = true;
    state.focused = menu != nullptr && menu->activeAction() == Action();
    state.checkable = true;
    state.checked = Action()->isChecked();
    return state;
}

QRect CheckableMenuEntry::rect() const {
    QMenu* const menu = Menu();
    if (menu == nullptr) return QRect();
    const QRect inMenu = menu->actionGeometry(Action());
    // actionGeometry() counts from the menu's corner, while accessibility clients expect screen
    // coordinates.
    return QRect(menu->mapToGlobal(inMenu.topLeft()), inMenu.size());
}

void* CheckableMenuEntry::interface_cast(QAccessible::InterfaceType type) {
    // The cast must come before the pointer turns into void*, since the action interface is a
    // second base class and lies at another address than the object itself.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList CheckableMenuEntry::actionNames() const {
    return {pressAction()};
}

// As a click on the entry: it ticks or clears, and the menu closes.
void CheckableMenuEntry::doAction(const QString& actionName) {
    if (actionName != pressAction()) return;
    // Closed first, so that whatever the action sets off runs without the menu open; with no menu
    // showing, the action is triggered all the same.
    if (QMenu* const menu = Menu()) menu->close();
    Action()->trigger();
}

QStringList CheckableMenuEntry::keyBindingsForAction(const QString& actionName) const {
    if (actionName != pressAction() || Action()->shortcut().isEmpty()) return {};
    return {Action()->shortcut().toString(QKeySequence::NativeText)};
}

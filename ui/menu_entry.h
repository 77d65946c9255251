#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAction>
#include <QMenu>

// An entry of the program's own menus (one whose action outlives the menu that shows it), as
// screen readers are to see it. Qt 6.4 keeps the interface it made for an action the first time a
// menu showed it, tied to that menu: once the menu is gone the entry has no parent, and a screen
// reader hears nothing of it in every later menu. This one finds the menu that shows it now.
// Qt also passes on that an entry is checked but not that it could be, so Orca says "checked"
// when it is ticked and nothing at all when it is not: the name of an entry that can be ticked
// says "not checked" while it is not. And the entry's shortcut is passed on where screen readers
// look for it, so that Orca says it as it says Ctrl+Z after Undo.
class MenuEntry final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit MenuEntry(QAction* action);

    // Whether the action is an entry that this interface is for: one of the program's own, not
    // one that a menu made for itself (Qt's Undo, Copy…), nor a separator or a submenu.
    static bool IsFor(const QAction* action);

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override;
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    QAction* Action() const;
    // The menu that shows the entry now, if any.
    QMenu* Menu() const;
};

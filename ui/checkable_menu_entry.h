#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAction>
#include <QMenu>

// A menu entry that can be ticked, as screen readers are to see it: Qt 6.4 passes on to AT-SPI
// that such an entry is checked, but not that it could be, so Orca says "checked" when it is
// ticked and nothing at all when it is not. Its name says "not checked" while it is not ticked;
// when it is, the screen reader says "checked" itself.
class CheckableMenuEntry final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit CheckableMenuEntry(QAction* action);

    // From now on, every checkable entry of a menu in this program is told this way.
    static void TellEveryCheckableEntryThisWay();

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

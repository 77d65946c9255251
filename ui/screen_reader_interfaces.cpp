#include "ui/screen_reader_interfaces.h"

#include <QAccessible>
#include <QAction>
#include <QLineEdit>

#include "ui/menu_entry.h"
#include "ui/text_box_interface.h"

namespace {

QAccessibleInterface* OwnInterfaceFor(const QString&, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        return MenuEntry::IsFor(action) ? new MenuEntry(action) : nullptr;
    }
    // A spin box's own box is not told apart from the spin box, as Qt does.
    auto* box = qobject_cast<QLineEdit*>(object);
    if (box != nullptr && box->objectName() != QLatin1String("qt_spinbox_lineedit")) {
        return new TextBoxInterface(box);
    }
    return nullptr;
}

}  // namespace

void UseOwnScreenReaderInterfaces() {
    [[maybe_unused]] static const bool bInstalled = [] {
        QAccessible::installFactory(OwnInterfaceFor);
        return true;
    }();
}

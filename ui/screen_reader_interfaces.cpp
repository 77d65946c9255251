#include "ui/screen_reader_interfaces.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLineEdit>

#include "ui/laid_out_window.h"
#include "ui/menu_entry.h"
#include "ui/text_box_interface.h"

namespace {

QAccessibleInterface* OwnInterfaceFor(const QString&, QObject* object) {
    // The window as a window (a frame, to AT-SPI), whose title a screen reader says when asked:
    // Qt tells a plain top-level widget as a filler, which has none.
    if (auto* window = dynamic_cast<LaidOutWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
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

/*
 * Drops a focused control's cached accessible interface before announcing focus, because the event
 * looks the interface up and must find none cached.
 */
#include "ui/renamed_control.h"

#include <QAccessible>

void TellScreenReadersOfTheNewName(QWidget* control, bool bListening) {
    if (!bListening || !control->hasFocus()) return;
    if (QAccessibleInterface* const old = QAccessible::queryAccessibleInterface(control)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    QAccessibleEvent focus(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

#include "ui/text_box_interface.h"

#include <QFontMetrics>
#include <QKeySequence>

TextBoxInterface::TextBoxInterface(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

QString TextBoxInterface::text(QAccessible::Text t) const {
    QString sText;
    if (t == QAccessible::Value) {
        if (Readable()) {
            sText = Box()->text();
        } else if (Box()->echoMode() != QLineEdit::NoEcho) {
            sText = QString(Box()->text().size(), QLatin1Char('*'));
        }
    }
    if (sText.isEmpty()) sText = QAccessibleWidget::text(t);
    if (sText.isEmpty() && t == QAccessible::Description) sText = Box()->placeholderText();
    return sText;
}

void TextBoxInterface::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    if (!Box()->isReadOnly()) Box()->setText(text);
}

QAccessible::State TextBoxInterface::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = Box()->isReadOnly();
    state.passwordEdit = !Readable();
    state.selectableText = true;
    return state;
}

QStringList TextBoxInterface::keyBindingsForAction(const QString& sAction) const {
    const QVariant key = Box()->property(kBoxShortcut);
    if (sAction == setFocusAction() && key.isValid()) {
        return {key.value<QKeySequence>().toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(sAction);
}

void* TextBoxInterface::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TextBoxInterface::selection(int iSelection, int* iStart, int* iEnd) const {
    *iStart = *iEnd = 0;
    if (iSelection != 0 || !Box()->hasSelectedText()) return;
    *iStart = Box()->selectionStart();
    *iEnd = Box()->selectionEnd();
}

int TextBoxInterface::selectionCount() const {
    return Box()->hasSelectedText() ? 1 : 0;
}

void TextBoxInterface::addSelection(int iStart, int iEnd) {
    setSelection(0, iStart, iEnd);
}

void TextBoxInterface::removeSelection(int iSelection) {
    if (iSelection == 0) Box()->deselect();
}

void TextBoxInterface::setSelection(int iSelection, int iStart, int iEnd) {
    if (iSelection == 0) Box()->setSelection(iStart, iEnd - iStart);
}

int TextBoxInterface::cursorPosition() const {
    return Box()->cursorPosition();
}

void TextBoxInterface::setCursorPosition(int iPosition) {
    Box()->setCursorPosition(iPosition);
}

QString TextBoxInterface::text(int iStart, int iEnd) const {
    if (!Readable() || iStart > iEnd) return {};
    return Box()->text().mid(iStart, iEnd - iStart);
}

// The words, sentences and lines of the text as Qt finds them in any text; nothing of a password.
QString TextBoxInterface::textBeforeOffset(int iOffset, QAccessible::TextBoundaryType boundary,
                                           int* iStart, int* iEnd) const {
    if (!Readable()) {
        *iStart = *iEnd = -1;
        return {};
    }
    return QAccessibleTextInterface::textBeforeOffset(Offset(iOffset), boundary, iStart, iEnd);
}

QString TextBoxInterface::textAfterOffset(int iOffset, QAccessible::TextBoundaryType boundary,
                                          int* iStart, int* iEnd) const {
    if (!Readable()) {
        *iStart = *iEnd = -1;
        return {};
    }
    return QAccessibleTextInterface::textAfterOffset(Offset(iOffset), boundary, iStart, iEnd);
}

QString TextBoxInterface::textAtOffset(int iOffset, QAccessible::TextBoundaryType boundary,
                                       int* iStart, int* iEnd) const {
    if (!Readable()) {
        *iStart = *iEnd = -1;
        return {};
    }
    return QAccessibleTextInterface::textAtOffset(Offset(iOffset), boundary, iStart, iEnd);
}

int TextBoxInterface::characterCount() const {
    return static_cast<int>(Box()->text().size());
}

// Measured from the cursor, the one place whose rectangle the box tells.
QRect TextBoxInterface::characterRect(int iOffset) const {
    const QString sCharacter = text(iOffset, iOffset + 1);
    if (sCharacter.isEmpty()) return {};
    const QFontMetrics metrics(Box()->font());
    const QString sText = Box()->text();
    const QRect cursor = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int iX = cursor.x() + metrics.horizontalAdvance(sText.left(iOffset)) -
                   metrics.horizontalAdvance(sText.left(Box()->cursorPosition()));
    const QRect rect(iX, cursor.y(), metrics.horizontalAdvance(sCharacter), cursor.height());
    return QRect(Box()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextBoxInterface::offsetAtPoint(const QPoint& point) const {
    return Box()->cursorPositionAt(Box()->mapFromGlobal(point));
}

void TextBoxInterface::scrollToSubstring(int iStart, int iEnd) {
    Box()->setCursorPosition(iEnd);
    Box()->setCursorPosition(iStart);
}

// No attributes anywhere: one run, the whole text.
QString TextBoxInterface::attributes(int iOffset, int* iStart, int* iEnd) const {
    const int iCount = characterCount();
    if (iOffset < 0 || iOffset > iCount) {
        *iStart = *iEnd = -1;
        return {};
    }
    *iStart = 0;
    *iEnd = iCount;
    return {};
}

void TextBoxInterface::deleteText(int iStart, int iEnd) {
    replaceText(iStart, iEnd, {});
}

void TextBoxInterface::insertText(int iOffset, const QString& text) {
    replaceText(iOffset, iOffset, text);
}

// As typing would, so that Undo takes it back.
void TextBoxInterface::replaceText(int iStart, int iEnd, const QString& text) {
    if (Box()->isReadOnly() || iStart < 0 || iEnd < iStart || iEnd > characterCount()) return;
    Box()->setSelection(iStart, iEnd - iStart);
    Box()->insert(text);
}

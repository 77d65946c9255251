#pragma once

#include <QAccessibleWidget>
#include <QLineEdit>

// A one-line text box as screen readers are to see it. Qt 6.4's own says that each character of
// the text is a run of attributes of its own and none long (the run at an offset starts and ends
// there), and Orca, which speaks a line run by run, then drops the last character of the line:
// "QUI" for a recalled "QUIT", "127.0.0. selected" as Tab enters a filled box. Here the whole
// text is one run, as a box with no attributes has; everything else is as Qt's own.
// The property of a box whose key (a QKeySequence) screen readers are to say as its shortcut: a
// box whose caption cannot carry a mnemonic has a key of its own.
inline constexpr char kBoxShortcut[] = "kelvaroShortcut";

class TextBoxInterface final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
  public:
    explicit TextBoxInterface(QLineEdit* box);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList keyBindingsForAction(const QString& sAction) const override;

    void selection(int iSelection, int* iStart, int* iEnd) const override;
    int selectionCount() const override;
    void addSelection(int iStart, int iEnd) override;
    void removeSelection(int iSelection) override;
    void setSelection(int iSelection, int iStart, int iEnd) override;
    int cursorPosition() const override;
    void setCursorPosition(int iPosition) override;
    QString text(int iStart, int iEnd) const override;
    QString textBeforeOffset(int iOffset, QAccessible::TextBoundaryType boundary, int* iStart,
                             int* iEnd) const override;
    QString textAfterOffset(int iOffset, QAccessible::TextBoundaryType boundary, int* iStart,
                            int* iEnd) const override;
    QString textAtOffset(int iOffset, QAccessible::TextBoundaryType boundary, int* iStart,
                         int* iEnd) const override;
    int characterCount() const override;
    QRect characterRect(int iOffset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int iStart, int iEnd) override;
    QString attributes(int iOffset, int* iStart, int* iEnd) const override;

    void deleteText(int iStart, int iEnd) override;
    void insertText(int iOffset, const QString& text) override;
    void replaceText(int iStart, int iEnd, const QString& text) override;

  private:
    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }
    // What a screen reader may read of the text: nothing of a password's.
    bool Readable() const { return Box()->echoMode() == QLineEdit::Normal; }
    int Offset(int iOffset) const { return iOffset == -2 ? cursorPosition() : iOffset; }
};

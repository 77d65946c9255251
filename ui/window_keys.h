#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

// The keys of the window beyond each control's own: Enter on a focused button clicks it; Enter in
// the host or port box connects, and on the check box sends, as Enter in the text box does;
// Shift+F10 opens the focused box's menu, as the Menu key does, and a menu opened from the
// keyboard starts on its first entry; and the connect button's two
// mnemonics are the window's alone: the one its caption does not show does nothing, rather than
// typing its letter into the focused box.
class WindowKeys final : public QObject {
  public:
    // The window's controls that the keys act on.
    struct Controls {
        QPushButton* connectButton;
        QPushButton* sendButton;
        QCheckBox* checkBox;
        QLineEdit* hostBox;
        QLineEdit* portBox;
        QPlainTextEdit* resultBox;
    };

    WindowKeys(QWidget& window, const Controls& controls);

    // The connection is idle (the connect button connects) or not (it disconnects).
    void PhaseChanged(bool bIdle);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OpenFocusedMenu();
    void MakeTheFirstEntryActive(QMenu* menu);

    // The controls, not the window: events still reach the filter while the window is being
    // destroyed.
    QPushButton* const connectButton_;
    QPushButton* const sendButton_;
    QCheckBox* const checkBox_;
    QPlainTextEdit* const resultBox_;
    QShortcut* const otherMnemonic_;
    bool bIdle_ = true;
    // A context menu was asked for from the keyboard and has yet to show.
    bool bMenuByKeyboard_ = false;
};

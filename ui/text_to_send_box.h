#pragma once

#include <QAction>
#include <QLineEdit>
#include <functional>

#include "ui/send_history.h"

// The box for the text to send. While escapes are on, everything pasted into it (Ctrl+V,
// Shift+Insert, the menu's Paste, a middle click, a drop) goes in written as escapes, so that the
// box shows what will go out: CR, LF and tab as \r, \n and \t, NUL as \0, other control
// characters as \xHH, and a backslash as \\. A mark at its end and its description say that escapes
// are on. Up and Down step through the texts sent since the window opened.
class TextToSendBox final : public QLineEdit {
  public:
    explicit TextToSendBox(QWidget* parent);

    // The checkable action that turns escapes on and off, offered in the box's own menu.
    void SetEscapesAction(QAction* action) { escapesAction_ = action; }
    bool Escapes() const { return bEscapes_; }
    // Turning escapes on writes the text already in the box as escapes; turning them off leaves
    // it as it is.
    void SetEscapes(bool bOn);
    // The text in the box has been sent, with the escapes setting it has now.
    void TextSent() { history_.Sent(Current()); }
    // Where screen readers are told that Up or Down found no more texts.
    void SayWith(std::function<void(const QString&)> say) { say_ = std::move(say); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Whether a pasted text goes in written as escapes, turning them on for one with a line break.
    bool PastesAsEscapes(const QString& sPasted);
    void PasteWritten(const QString& text);
    SendHistory::Text Current() const { return {text(), bEscapes_}; }
    // Shows a text from the history, with the escapes setting it was sent with.
    void Recall(const SendHistory::Text& recalled);

    QAction* escapesAction_ = nullptr;
    std::function<void(const QString&)> say_;
    QAction* const mark_;
    bool bEscapes_ = false;
    SendHistory history_;
};

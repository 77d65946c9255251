#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>
#include <vector>

#include <QWidget>
#include "ui/notices.h"

// Tells screen readers what happened without taking the focus from where the user is: a
// notification that shows with each message, as desktop notifications do on AT-SPI, which Orca
// speaks wherever the focus is. Qt 6.4 has no announcement event, and its AT-SPI bridge passes on
// neither alerts nor the text changes of a box that does not have the focus. The message is the
// text of a label inside the notification, which has no name of its own: a screen reader takes
// its braille line and its history of notifications from such labels, and would skip one that
// only repeats the notification's name.
class Announcer final : public QWidget {
  public:
    explicit Announcer(QWidget* parent);

    // Messages that come close together (a reply and the close that follows it) are heard
    // together, as one notification of one line, a moment later, the newest first.
    // A message heard only until a newer one is dropped when a newer one comes with it.
    void Announce(const QString& sMessage, Lasting lasting = Lasting::kAlways);

    // What the notification says now.
    QString Message() const { return message_->text(); }

  private:
    void Show();

    QLabel* const message_;
    std::vector<std::pair<QString, Lasting>> pending_;
    QTimer showPending_;
};

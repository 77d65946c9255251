#include "ui/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <string>

#include "words/connection_words.h"

namespace {

// A screen reader that sees a notification shown again before it has spoken the last speaks only
// the newer one: what comes this close together (a click, the connection it makes on a near host,
// the caption's change) is told as one.
constexpr int kGatherMs = 100;

QAccessibleInterface* NotificationFor(const QString&, QObject* object) {
    auto* announcer = dynamic_cast<Announcer*>(object);
    return announcer != nullptr ? new QAccessibleWidget(announcer, QAccessible::Notification)
                                : nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent), message_(new QLabel(this)) {
    [[maybe_unused]] static const bool bInstalled = [] {
        QAccessible::installFactory(NotificationFor);
        return true;
    }();
    setObjectName(QStringLiteral("Announcer"));
    // Drawn nowhere, but on screen: a screen reader passes over what is not.
    setGeometry(0, 0, 1, 1);
    message_->setTextFormat(Qt::PlainText);
    hide();
    showPending_.setSingleShot(true);
    connect(&showPending_, &QTimer::timeout, this, [this] { Show(); });
}

void Announcer::Announce(const QString& sMessage, Lasting lasting) {
    if (sMessage.isEmpty()) return;
    pending_.emplace_back(sMessage, lasting);
    if (!showPending_.isActive()) showPending_.start(kGatherMs);
}

// Shown anew for each notification, so that each one is heard even when it repeats the last. The
// newest comes first, on one line: a braille display shows the outcome (connected, refused)
// without panning past how it began.
void Announcer::Show() {
    hide();
    std::string sNewestFirst;
    for (auto message = pending_.crbegin(); message != pending_.crend(); ++message) {
        const bool bOutrun =
            message != pending_.crbegin() && message->second == Lasting::kUntilANewerOne;
        if (bOutrun) continue;
        if (!sNewestFirst.empty()) sNewestFirst += '\n';
        sNewestFirst += message->first.toStdString();
    }
    message_->setText(QString::fromStdString(words::OneLine(sNewestFirst)));
    message_->adjustSize();
    pending_.clear();
    show();
    lower();
}

#include "ui/quiet_text_changes.h"

#include <algorithm>
#include <vector>

namespace {

// The boxes held quiet, and whoever was told of changes before the first of them came.
std::vector<QuietTextChanges*> quietBoxes;
QAccessible::UpdateHandler passedTo = nullptr;

bool IsTextChange(QAccessible::Event type) {
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved ||
           type == QAccessible::TextUpdated;
}

}  // namespace

QuietTextChanges::QuietTextChanges(QPlainTextEdit* box, std::chrono::milliseconds period)
    : QObject(box), box_(box) {
    if (quietBoxes.empty()) passedTo = QAccessible::installUpdateHandler(Handle);
    quietBoxes.push_back(this);
    period_.setSingleShot(true);
    period_.setInterval(period);
    connect(&period_, &QTimer::timeout, this, [this] { PeriodOver(); });
}

QuietTextChanges::~QuietTextChanges() {
    std::erase(quietBoxes, this);
    if (quietBoxes.empty()) QAccessible::installUpdateHandler(passedTo);
}

void QuietTextChanges::Handle(QAccessibleEvent* event) {
    const bool bHeld = std::ranges::any_of(
        quietBoxes, [event](QuietTextChanges* quiet) { return quiet->HoldsBack(event); });
    if (!bHeld) PassOn(event);
}

// To whoever was told before: the handler in place then or, when there was none, the platform's
// bridge, which Qt tells when no handler is in place.
void QuietTextChanges::PassOn(QAccessibleEvent* event) {
    if (passedTo != nullptr) {
        passedTo(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Handle);
}

// The first change passes and starts a period; changes within it, and the caret's moves with
// them, wait for its end.
bool QuietTextChanges::HoldsBack(QAccessibleEvent* event) {
    if (event->object() != box_) return false;
    const QAccessible::Event type = event->type();
    if (IsTextChange(type) && !period_.isActive()) {
        period_.start();
        return false;
    }
    if (!IsTextChange(type) && !(type == QAccessible::TextCaretMoved && bHeldBack_)) return false;
    if (!period_.isActive()) return false;
    bHeldBack_ = bHeldBack_ || IsTextChange(type);
    return bHeldBack_;
}

// The latest text and caret, once, and another period to keep a flood that goes on as quiet.
void QuietTextChanges::PeriodOver() {
    if (!bHeldBack_) return;
    bHeldBack_ = false;
    period_.start();
    QAccessibleTextUpdateEvent text(box_, 0, QString(), box_->toPlainText());
    PassOn(&text);
    QAccessibleTextCursorEvent caret(box_, box_->textCursor().position());
    PassOn(&caret);
}

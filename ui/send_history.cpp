#include "ui/send_history.h"

void SendHistory::Sent(const Text& text) {
    if (sent_.empty() || sent_.back() != text) {
        sent_.push_back(text);
        iCharacters_ += static_cast<std::size_t>(text.sText.size());
    }
    while (sent_.size() > kMostTexts || (iCharacters_ > kMostCharacters && sent_.size() > 1)) {
        iCharacters_ -= static_cast<std::size_t>(sent_.front().sText.size());
        sent_.erase(sent_.begin());
    }
    steps_.clear();
}

std::optional<SendHistory::Text> SendHistory::Older(const Text& current) {
    if (steps_.empty()) {
        // The box keeps a text that has been sent: it is then the newest, not one of its own.
        steps_ = sent_;
        if (sent_.empty() || current != sent_.back()) steps_.push_back(current);
        iAt_ = steps_.size() - 1;
    }
    if (iAt_ == 0) return std::nullopt;
    return StepTo(iAt_ - 1, current);
}

std::optional<SendHistory::Text> SendHistory::Newer(const Text& current) {
    if (iAt_ + 1 >= steps_.size()) return std::nullopt;
    return StepTo(iAt_ + 1, current);
}

std::optional<SendHistory::Text> SendHistory::StepTo(std::size_t iTo, const Text& current) {
    steps_[iAt_] = current;
    iAt_ = iTo;
    return steps_[iAt_];
}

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
    iAt_ = sent_.size();
    editing_.reset();
}

bool SendHistory::OnASentText(const Text& current) const {
    return iAt_ < sent_.size() && current == sent_[iAt_];
}

std::optional<SendHistory::Text> SendHistory::Older(const Text& current) {
    if (!OnASentText(current)) {
        // What the box holds is the text being edited, unless it is the newest text sent as the
        // send left it in the box: stepping then starts from that one.
        if (!sent_.empty() && current == sent_.back()) {
            editing_.reset();
            iAt_ = sent_.size() - 1;
        } else {
            editing_ = current;
            iAt_ = sent_.size();
        }
    }
    if (iAt_ == 0) return std::nullopt;
    return sent_[--iAt_];
}

std::optional<SendHistory::Text> SendHistory::Newer(const Text& current) {
    if (!OnASentText(current)) return std::nullopt;
    if (iAt_ + 1 < sent_.size()) return sent_[++iAt_];
    if (!editing_) return std::nullopt;
    iAt_ = sent_.size();
    return editing_;
}

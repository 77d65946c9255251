#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

// The texts sent since the window opened, for the text box's Up and Down, walked as a shell walks
// its history: each text as it was typed, with the escapes setting it was sent with. Up steps to
// older texts and Down back to newer ones; the texts sent are never changed by stepping. The text
// being edited (one not yet sent, or one recalled and then changed) is kept aside: Up from it
// starts at the newest text sent, and Down past the newest returns to it exactly as it was left.
// Nothing is stored anywhere but here.
class SendHistory {
  public:
    struct Text {
        QString sText;
        bool bEscapes = false;
        bool operator==(const Text&) const = default;
    };
    // The most texts, and characters in all, that are kept; the oldest go first.
    static constexpr std::size_t kMostTexts = 500;
    static constexpr std::size_t kMostCharacters = 16 * 1024 * 1024;

    // A text has been sent: it is the newest, and stepping starts again from the end.
    void Sent(const Text& text);
    // The text before or after the one shown, given what the box holds now; nothing at either end.
    std::optional<Text> Older(const Text& current);
    std::optional<Text> Newer(const Text& current);
    bool Empty() const { return sent_.empty(); }

  private:
    // Whether current is the text sent that stepping last showed, unchanged.
    bool OnASentText(const Text& current) const;

    std::vector<Text> sent_;  // oldest first
    std::size_t iCharacters_ = 0;
    // The text sent that is shown, or sent_.size() while the box holds the text being edited.
    std::size_t iAt_ = 0;
    // The text being edited, kept aside while stepping; none when the box held the newest text
    // sent as the send left it.
    std::optional<Text> editing_;
};

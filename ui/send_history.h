#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

// The texts sent since the window opened, for the text box's Up and Down: each as it was typed,
// with the escapes setting it was sent with. Up steps to older texts and Down back; what was
// typed into a text, the one not yet sent included, is kept when the person steps away from it
// and back, until the next send. Nothing is stored anywhere but here.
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
    // The text before or after the one shown, which is current as the box holds it now; nothing
    // at either end.
    std::optional<Text> Older(const Text& current);
    std::optional<Text> Newer(const Text& current);

  private:
    std::optional<Text> StepTo(std::size_t iTo, const Text& current);

    std::vector<Text> sent_;  // oldest first
    std::size_t iCharacters_ = 0;
    // The texts as stepped through: those sent, as edited since, and the one not yet sent.
    std::vector<Text> steps_;
    std::size_t iAt_ = 0;
};

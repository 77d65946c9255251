/*
 * Compiles the pattern of --until and cuts the reply into lines to try against it. Blocks may
 * split a line anywhere, so ReplyUntil carries the unfinished part from one Take to the next, and
 * End tries what is left.
 */
#include "app/line_pattern.h"

#include <utility>

#include "app/pattern_size.h"
#include "words/say.h"

std::shared_ptr<const LinePattern> LinePattern::Compile(const std::string& sPattern,
                                                        std::string& sWhy) {
    if (auto sTooLarge = WhyPatternIsTooLarge(sPattern)) {
        sWhy = words::Say(*sTooLarge);
        return nullptr;
    }
    std::shared_ptr<LinePattern> pattern(new LinePattern(sPattern));
    const int error = regcomp(&pattern->compiled_, sPattern.c_str(), REG_EXTENDED | REG_NOSUB);
    if (error == 0) {
        // Set only on success, as the destructor frees compiled_ by it.
        pattern->bCompiled_ = true;
        return pattern;
    }
    char sWords[256] = {};
    regerror(error, &pattern->compiled_, sWords, sizeof sWords);
    sWhy = sWords;
    return nullptr;
}

bool LinePattern::Matches(std::string_view sLine) const {
    // The line's bounds are given rather than a terminating NUL, so that a NUL in it is matched
    // as any other byte.
    regmatch_t bounds{0, static_cast<regoff_t>(sLine.size())};
    // With REG_STARTEND bounds is read as input. Any error from regexec counts as no match.
    return regexec(&compiled_, sLine.data(), 1, &bounds, REG_STARTEND) == 0;
}

bool ReplyUntil::MatchesHeld() {
    std::string_view sLine = sHeld_;
    if (sLine.ends_with('\r')) sLine.remove_suffix(1);
    bMatched_ = pattern_->Matches(sLine);
    // Cleared only after matching, because sLine points into sHeld_.
    sHeld_.clear();
    return bMatched_;
}

std::size_t ReplyUntil::Take(std::string_view block) {
    if (bMatched_) return 0;
    for (std::size_t iStart = 0; iStart < block.size();) {
        const std::size_t iEnd = block.find('\n', iStart);
        const std::size_t iTaken = iEnd == std::string_view::npos ? block.size() : iEnd + 1;
        // Never negative, since sHeld_ never outgrows kLongestLine. At 0 the held piece is matched
        // and cleared, so the loop still moves on.
        const std::size_t iRoom = kLongestLine - sHeld_.size();
        if (iTaken - iStart > iRoom) {
            sHeld_.append(block.substr(iStart, iRoom));
            if (MatchesHeld()) return iStart + iRoom;
            iStart += iRoom;
            continue;
        }
        sHeld_.append(
            block.substr(iStart, (iEnd == std::string_view::npos ? iTaken : iEnd) - iStart));
        // For "hi\nOK\nmore" and the pattern ^OK$, the second line matches and 6 is returned, its
        // LF included.
        if (iEnd != std::string_view::npos && MatchesHeld()) return iTaken;
        iStart = iTaken;
    }
    return block.size();
}

void ReplyUntil::End() {
    if (!bMatched_ && !sHeld_.empty()) MatchesHeld();
}

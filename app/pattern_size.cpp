#include "app/pattern_size.h"
#include "words/say.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kLargestBound = 255;

// What has been read of one group: its pieces so far, and those of its last atom, which a
// repetition after it multiplies.
struct Group {
    std::size_t iPieces = 0;
    std::size_t iLastAtom = 0;
    bool bLastRepeated = false;
};

// Past a bracket expression that begins at iAt ('['): "[]a]", "[^]a]" and "[[:alpha:]]" hold a
// ']' that does not end them.
std::size_t PastBracket(std::string_view sPattern, std::size_t iAt) {
    std::size_t i = iAt + 1;
    if (i < sPattern.size() && sPattern[i] == '^') ++i;
    if (i < sPattern.size() && sPattern[i] == ']') ++i;
    while (i < sPattern.size() && sPattern[i] != ']') {
        if (sPattern[i] == '[' && i + 1 < sPattern.size() &&
            (sPattern[i + 1] == ':' || sPattern[i + 1] == '=' || sPattern[i + 1] == '.')) {
            const std::size_t iEnd = sPattern.find(std::string{sPattern[i + 1], ']'}, i + 2);
            i = iEnd == std::string_view::npos ? sPattern.size() : iEnd + 2;
            continue;
        }
        ++i;
    }
    return std::min(i + 1, sPattern.size());
}

// The largest count of "{m}", "{m,}" or "{m,n}" at iAt, and where it ends; nothing when it is no
// bound (the library then takes the brace as itself).
std::optional<std::pair<std::size_t, std::size_t>> Bound(std::string_view sPattern,
                                                         std::size_t iAt) {
    const std::size_t iEnd = sPattern.find('}', iAt);
    if (iEnd == std::string_view::npos) return std::nullopt;
    std::size_t iLargest = 0;
    std::size_t iNumber = 0;
    bool bDigits = false;
    for (std::size_t i = iAt + 1; i < iEnd; ++i) {
        const char c = sPattern[i];
        if (c == ',') {
            iLargest = std::max(iLargest, iNumber);
            iNumber = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        bDigits = true;
        iNumber = std::min<std::size_t>(iNumber * 10 + static_cast<std::size_t>(c - '0'), 100'000);
    }
    if (!bDigits) return std::nullopt;
    // "{m,}" repeats m times and then as a star does.
    const bool bOpen = sPattern[iEnd - 1] == ',';
    return std::pair{std::max(iLargest, iNumber) + (bOpen ? 1 : 0), iEnd + 1};
}

}  // namespace

std::optional<std::string> WhyPatternIsTooLarge(std::string_view sPattern) {
    std::vector<Group> groups(1);
    const auto atom = [&](std::size_t iPieces) {
        groups.back().iPieces += iPieces;
        groups.back().iLastAtom = iPieces;
        groups.back().bLastRepeated = false;
    };
    for (std::size_t i = 0; i < sPattern.size();) {
        const char c = sPattern[i];
        std::size_t iTimes = 0;
        std::size_t iNext = i + 1;
        if (c == '*' || c == '?') {
            iTimes = 1;
        } else if (c == '+') {
            iTimes = 2;
        } else if (c == '{') {
            if (const auto bound = Bound(sPattern, i)) std::tie(iTimes, iNext) = *bound;
        }
        if (iTimes > 0) {
            Group& group = groups.back();
            if (group.bLastRepeated) return words::ToTranslate("a repetition right after another");
            if (iTimes > kLargestBound + 1) return words::ToTranslate("a bound over 255");
            group.iPieces += group.iLastAtom * (iTimes - 1);
            group.iLastAtom *= iTimes;
            group.bLastRepeated = true;
        } else if (c == '\\') {
            // The library takes \1 to \9 as back-references, which extended expressions do not
            // have and whose matching can take time without bound.
            if (i + 1 < sPattern.size() && sPattern[i + 1] >= '1' && sPattern[i + 1] <= '9') {
                return words::ToTranslate(
                    "a back-reference, which extended expressions do not have");
            }
            iNext = std::min(i + 2, sPattern.size());
            atom(1);
        } else if (c == '[') {
            iNext = PastBracket(sPattern, i);
            atom(1);
        } else if (c == '(') {
            groups.emplace_back();
        } else if (c == ')' && groups.size() > 1) {
            const std::size_t iGroup = groups.back().iPieces + 1;
            groups.pop_back();
            atom(iGroup);
        } else {
            atom(1);
        }
        if (groups.back().iPieces > kMostPieces)
            return words::ToTranslate("it repeats too much to be compiled");
        i = iNext;
    }
    return std::nullopt;
}

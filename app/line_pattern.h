#pragma once

#include <regex.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A POSIX extended regular expression that ends a run at the first line received that it matches
// (--until). The lines are the service's bytes up to each LF, without the LF or a CR before it,
// matched as bytes whatever they hold, NUL included.
class LinePattern {
  public:
    // The pattern, or why it is not one, in the regex library's words.
    static std::shared_ptr<const LinePattern> Compile(const std::string& sPattern,
                                                      std::string& sWhy);
    ~LinePattern() {
        if (bCompiled_) regfree(&compiled_);
    }
    LinePattern(const LinePattern&) = delete;
    LinePattern& operator=(const LinePattern&) = delete;

    const std::string& Text() const { return sPattern_; }
    bool Matches(std::string_view sLine) const;

  private:
    explicit LinePattern(std::string sPattern) : sPattern_(std::move(sPattern)) {}

    std::string sPattern_;
    regex_t compiled_{};
    bool bCompiled_ = false;
};

// The reply as far as the first line that matches: fed each block, it says how much of it belongs
// to the reply, and holds the start of a line until its end comes. A line held past kLongestLine
// is matched as it stands then, so that a service that never ends a line costs bounded memory.
class ReplyUntil {
  public:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    explicit ReplyUntil(std::shared_ptr<const LinePattern> pattern)
        : pattern_(std::move(pattern)) {}

    // How many bytes at the start of block are the reply's: all of them, or up to the end of the
    // line that matched. Nothing once a line has matched.
    std::size_t Take(std::string_view block);
    // The service has closed: a last line without its end is matched as it is.
    void End();
    bool Matched() const { return bMatched_; }
    const LinePattern& Pattern() const { return *pattern_; }

  private:
    bool MatchesHeld();

    std::shared_ptr<const LinePattern> pattern_;
    std::string sHeld_;  // the line begun and not yet ended
    bool bMatched_ = false;
};

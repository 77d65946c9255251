#include "words/timing_words.h"

#include <cstdio>

namespace words {

namespace {

// Seconds to the microsecond, as curl writes them; "-" for a part the run did not have.
std::string Seconds(const std::optional<RunTimes::Duration>& duration) {
    if (!duration) return "-";
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(*duration);
    char sText[32];
    std::snprintf(sText, sizeof sText, "%lld.%06lld s",
                  static_cast<long long>(microseconds.count() / 1'000'000),
                  static_cast<long long>(microseconds.count() % 1'000'000));
    return sText;
}

}  // namespace

std::string Times(const RunTimes& times) {
    return "times: lookup " + Seconds(times.lookup) + ", connect " + Seconds(times.connect) +
           ", tls " + Seconds(times.tls) + ", first byte " + Seconds(times.firstByte) + ", total " +
           Seconds(times.total);
}

}  // namespace words

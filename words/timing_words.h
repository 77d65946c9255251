#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace words {

// What a run spent, each part measured from the run's start, as curl's -w times are; a part the
// run did not have is empty.
struct RunTimes {
    using Duration = std::chrono::steady_clock::duration;
    std::optional<Duration> lookup;
    std::optional<Duration> connect;
    std::optional<Duration> tls;
    std::optional<Duration> firstByte;
    Duration total{};
};

// "times: lookup -, connect 0.000168 s, tls -, first byte 0.000301 s, total 0.000420 s".
std::string Times(const RunTimes& times);

}  // namespace words

#pragma once

#include <chrono>

// A limit that only keeps a fault from hanging a test is never what a passing test waits out, so
// it is given room for the slowest build on a loaded machine: the sanitizers make the program
// several times slower, and are given that many times the room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

// limit, as long as this build needs it.
constexpr std::chrono::milliseconds Ample(std::chrono::milliseconds limit) {
    return limit * kSlowdown;
}

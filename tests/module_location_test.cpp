#include "app/module_location.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowModuleCandidates, AreAbsolutePathsBesideTheExecutable) {
    const auto candidates = WindowModuleCandidates("/opt/kelvaro/bin/kelvaro");
    ASSERT_FALSE(candidates.empty());
    for (const auto& candidate : candidates) {
        EXPECT_TRUE(candidate.is_absolute()) << candidate;
        EXPECT_EQ(candidate.filename(), "kelvaro-window.so") << candidate;
        EXPECT_EQ(candidate.string().rfind("/opt/kelvaro/", 0), 0u) << candidate;
        EXPECT_EQ(candidate, candidate.lexically_normal()) << candidate;
    }
    EXPECT_EQ(candidates.back(), "/opt/kelvaro/bin/kelvaro-window.so");
}

// With the executable's place unknown, nothing may be taken from the working directory or the
// library search path.
TEST(WindowModuleCandidates, NoneWhenTheExecutablesPlaceIsUnknown) {
    for (const char* executable : {"", "kelvaro", "bin/kelvaro", "./kelvaro"}) {
        EXPECT_TRUE(WindowModuleCandidates(executable).empty()) << executable;
    }
}

}  // namespace

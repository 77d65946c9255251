#include "net/program_module.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleCandidates, AreAbsolutePathsBesideTheExecutable) {
    const auto candidates = ModuleCandidates("/opt/kelvaro/bin/kelvaro", "kelvaro-window.so");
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
TEST(ModuleCandidates, NoneWhenTheExecutablesPlaceIsUnknown) {
    for (const char* executable : {"", "kelvaro", "bin/kelvaro", "./kelvaro"}) {
        EXPECT_TRUE(ModuleCandidates(executable, "kelvaro-tls.so").empty()) << executable;
    }
}

}  // namespace

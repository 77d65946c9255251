#include "net/program_module.h"

#include <gtest/gtest.h>

namespace {

// Beside the executable first; the installed module folder only for an executable in an installed
// binary folder, never for a build, so that nothing above a build folder is ever looked in.
TEST(ModuleCandidates, AreAbsolutePathsBesideTheExecutableFirst) {
    const auto installed = ModuleCandidates("/opt/kelvaro/bin/kelvaro", "kelvaro-window.so");
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed.front(), "/opt/kelvaro/bin/kelvaro-window.so");
    EXPECT_TRUE(installed.back().is_absolute()) << installed.back();
    EXPECT_EQ(installed.back().filename(), "kelvaro-window.so");
    EXPECT_EQ(installed.back().string().rfind("/opt/kelvaro/lib", 0), 0u) << installed.back();
    EXPECT_EQ(installed.back(), installed.back().lexically_normal());
    const auto built =
        ModuleCandidates("/home/someone/src/kelvaro/build/kelvaro", "kelvaro-tls.so");
    EXPECT_EQ(built,
              std::vector<std::filesystem::path>{"/home/someone/src/kelvaro/build/kelvaro-tls.so"});
}

// With the executable's place unknown, nothing may be taken from the working directory or the
// library search path.
TEST(ModuleCandidates, NoneWhenTheExecutablesPlaceIsUnknown) {
    for (const char* executable : {"", "kelvaro", "bin/kelvaro", "./kelvaro"}) {
        EXPECT_TRUE(ModuleCandidates(executable, "kelvaro-tls.so").empty()) << executable;
    }
}

}  // namespace

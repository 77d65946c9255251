// Host names in batch mode (-H), answered by the test's own lookup, never by a query that leaves
// the machine: run in the test's process, so that the lookup can be put in the system's place.
#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <regex>
#include <string>
#include <string_view>
#include <variant>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "tests/support/local_server.h"

namespace {

TEST(BatchHostNames, AreLookedUpAndANameNotFoundCannotConnect) {
    std::atomic<int> connections = 0;
    LocalServer server([&](int client) {
        ++connections;
        ReadAtLeast(client, 4);
        WriteAll(client, "ok");
    });
    const auto lookup = [](const std::string& sHost, int iPort) {
        if (sHost == "service.test") return HostResolver::Result{{LocalAddress(iPort)}};
        return HostResolver::Result{{}, EAI_NONAME};
    };
    // The names are the point, not the wait.
    const auto request = [&](std::string_view sName) {
        const std::string sPort = std::to_string(server.Port());
        return std::get<BatchRequest>(
            ParseCommandLine({"-H", sName, "-p", sPort, "-w", "60", "-s", "hi"}));
    };
    EXPECT_EQ(RunBatch(request("service.test"), lookup), kExitReply);
    EXPECT_EQ(RunBatch(request("nowhere.test"), lookup), kExitNoConnection);
    EXPECT_EQ(connections, 1);
}

// --timing counts a name's lookup, which an address never has.
TEST(BatchHostNames, TimingSaysTheLookup) {
    LocalServer server([](int client) {
        ReadAtLeast(client, 4);
        WriteAll(client, "ok");
    });
    const auto lookup = [](const std::string&, int iPort) {
        return HostResolver::Result{{LocalAddress(iPort)}};
    };
    const std::string sPort = std::to_string(server.Port());
    testing::internal::CaptureStderr();
    const ExitStatus status =
        RunBatch(std::get<BatchRequest>(ParseCommandLine(
                     {"-H", "service.test", "-p", sPort, "--timing", "-w", "60", "-s", "hi"})),
                 lookup);
    const std::string sSaid = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitReply);
    EXPECT_TRUE(
        std::regex_match(sSaid, std::regex("kelvaro: times: lookup \\d+\\.\\d{6} s, connect "
                                           "\\d+\\.\\d{6} s, tls -, first byte "
                                           "\\d+\\.\\d{6} s, total \\d+\\.\\d{6} s\n")))
        << sSaid;
}

}  // namespace

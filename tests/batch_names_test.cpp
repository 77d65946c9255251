// Host names in batch mode (-H), answered by the test's own lookup, never by a query that leaves
// the machine: run in the test's process, so that the lookup can be put in the system's place.
#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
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

}  // namespace

// Host names in batch mode (-H), answered by the test's own lookup, never by a query that leaves
// the machine: run in the test's process, so that the lookup can be put in the system's place.
#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <string>

#include "app/batch_run.h"
#include "tests/local_server.h"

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
    BatchRequest request;
    request.bAnyHost = true;
    request.iPort = static_cast<std::uint16_t>(server.Port());
    request.sText = u"hi";
    request.replyWait = std::chrono::seconds(60);  // the names are the point, not the wait
    request.sHost = u"service.test";
    EXPECT_EQ(RunBatch(request, lookup), kExitReply);
    request.sHost = u"nowhere.test";
    EXPECT_EQ(RunBatch(request, lookup), kExitNoConnection);
    EXPECT_EQ(connections, 1);
}

}  // namespace

// Linked into every suite that talks to services of its own on 127.0.0.1. Where there is no
// loopback (a package build in a network namespace of its own whose lo is down), each of the
// suite's tests is skipped with the reason, rather than failing for what the machine lacks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool LoopbackReachable() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    const bool bReachable =
        listener >= 0 && client >= 0 && bind(listener, generic, sizeof address) == 0 &&
        listen(listener, 1) == 0 && getsockname(listener, generic, &length) == 0 &&
        connect(client, generic, sizeof address) == 0;
    if (client >= 0) close(client);
    if (listener >= 0) close(listener);
    return bReachable;
}

class LoopbackGate : public testing::Environment {
    void SetUp() override {
        if (!LoopbackReachable()) {
            GTEST_SKIP() << "needs a loopback interface: 127.0.0.1 cannot be connected to here";
        }
    }
};

[[maybe_unused]] testing::Environment* const gate =
    testing::AddGlobalTestEnvironment(new LoopbackGate);

}  // namespace

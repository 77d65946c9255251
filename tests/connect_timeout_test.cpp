#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/local_server.h"
#include "tests/support/run_program.h"

// --connect-timeout bounds each part of making the connection. A listener whose queue of
// connections not yet accepted is full drops every new SYN, so a connect to it waits until the
// client gives up: the run must end by the time given, well before the 5 s it would take
// without.

namespace {

using namespace std::chrono_literals;

sockaddr_in Loopback(int iPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(iPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listener on 127.0.0.1 that accepts nothing, with its queue filled: a connect that is still
// not made after a poll of a second proves that it is full.
class FullBacklog {
  public:
    FullBacklog() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 16 && !bFull_; ++i)
            bFull_ = !ConnectWithin(1000);
    }
    ~FullBacklog() {
        for (const int fd : clients_)
            close(fd);
        close(listener_);
    }

    int Port() const { return port_; }
    bool Full() const { return bFull_; }

  private:
    bool ConnectWithin(int iMilliseconds) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        clients_.push_back(fd);
        const sockaddr_in address = Loopback(port_);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        pollfd watched{.fd = fd, .events = POLLOUT, .revents = 0};
        return poll(&watched, 1, iMilliseconds) == 1;
    }

    int listener_ = -1;
    int port_ = 0;
    bool bFull_ = false;
    std::vector<int> clients_;
};

struct TimedRun {
    ProgramRun run;
    std::chrono::steady_clock::duration took;
};

TimedRun Kelvaro(std::vector<std::string> arguments) {
    const auto started = std::chrono::steady_clock::now();
    ProgramRun run = RunProgram(KELVARO_BINARY, std::move(arguments));
    return {std::move(run), std::chrono::steady_clock::now() - started};
}

}  // namespace

TEST(ConnectTimeout, AConnectThatHangsEndsByTheTimeGiven) {
    FullBacklog listener;
    if (!listener.Full()) GTEST_SKIP() << "this system never filled the listener's queue";
    const std::string sPort = std::to_string(listener.Port());
    const TimedRun timed =
        Kelvaro({"-h", "127.0.0.1", "-p", sPort, "--connect-timeout", "300ms", "-s", "x"});
    EXPECT_EQ(timed.run.status, kExitNoConnection);
    EXPECT_EQ(timed.run.err,
              "kelvaro: Could not connect to 127.0.0.1:" + sPort + ". Connection timed out\n");
    // Without the option the connect alone would take 5 s.
    EXPECT_LT(timed.took, 4s);
}

TEST(ConnectTimeout, AHandshakeThatNeverComesEndsByTheTimeGiven) {
    if (!KELVARO_HAS_TLS) GTEST_SKIP() << "this build has no TLS";
    LocalServer silent([](int client) { ReadUntilClosed(client); });
    const std::string sPort = std::to_string(silent.Port());
    const TimedRun timed = Kelvaro(
        {"-t", "-k", "-h", "127.0.0.1", "-p", sPort, "--connect-timeout", "300ms", "-s", "x"});
    EXPECT_EQ(timed.run.status, kExitTlsFailed);
    EXPECT_NE(timed.run.err.find("failed: the service did not finish the TLS handshake within "
                                 "300 ms\n"),
              std::string::npos)
        << timed.run.err;
    EXPECT_LT(timed.took, 4s);
}

TEST(ConnectTimeout, AValueThatIsNoTimeIsAUsageError) {
    const ProgramRun run = RunProgram(
        KELVARO_BINARY, {"-h", "127.0.0.1", "-p", "1", "--connect-timeout", "soon", "-s", "x"});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("kelvaro: --connect-timeout soon: give a time such as 200ms or 2.5 "
                           "(seconds)\n"),
              std::string::npos)
        << run.err;
}

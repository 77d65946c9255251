// Through a proxy: SOCKS5 with the name looked up here or by the proxy, and HTTP's CONNECT; TLS
// and STARTTLS through the tunnel, checked against the service's name; and each way a proxy can
// fail to open the way, in one line with its own words.
#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/local_proxy.h"
#include "tests/support/local_server.h"
#include "tests/support/tls_fixture.h"
#include "tests/support/tls_runs.h"

namespace {

using namespace tls_runs;

std::vector<std::string> Through(const std::string& sScheme, const LocalProxy& proxy, int iPort) {
    return {"-H",      "localhost",
            "-p",      std::to_string(iPort),
            "--proxy", sScheme + "127.0.0.1:" + std::to_string(proxy.Port())};
}

// A plain service and a TLS one, reached by each kind of proxy: the proxy is asked for the name
// (socks5h://, http://) or for the address looked up here (socks5://), and the certificate is
// checked against the service's name, not the proxy's. A greeting that comes in the same segment
// as the proxy's answer is the service's first reply, whole.
TEST(Proxy, OpensTheWayToTheService) {
    struct Case {
        const char* sScheme;
        ProxyScript::Kind kind;
        const char* sAsked;  // the host the proxy is asked for
        const char* sWay;    // as -v says it
    };
    const std::vector<Case> cases = {
        {"socks5://", ProxyScript::kSocks5, "[::1]", "SOCKS5, the name looked up here"},
        {"socks5h://", ProxyScript::kSocks5, "localhost",
         "SOCKS5, the name looked up by the proxy"},
        {"http://", ProxyScript::kHttp, "localhost", "HTTP CONNECT"}};
    for (const Case& test : cases) {
        TlsServer service({.identity = &LocalIdentity()}, AnswersOnce);
        LocalProxy proxy({.kind = test.kind});
        const ProgramRun secured =
            Kelvaro(Join(Through(test.sScheme, proxy, service.Port()),
                         {"-t", "-f", Made().sAuthorityFile, "-v", "-o", "-s", "hi"}));
        EXPECT_TRUE(secured.err.starts_with(
            "kelvaro: Through the proxy 127.0.0.1:" + std::to_string(proxy.Port()) + " (" +
            test.sWay + ")\nkelvaro: Connecting to localhost:"))
            << secured.err;
        EXPECT_EQ(secured.status, kExitReply) << test.sScheme << ": " << secured.err;
        EXPECT_EQ(secured.out, "reply\r\n") << test.sScheme;
        EXPECT_EQ(proxy.Asked(), test.sAsked + (":" + std::to_string(service.Port())))
            << test.sScheme;
        EXPECT_EQ(service.saw.sServerName, "localhost") << test.sScheme;

        LocalServer quiet([](int client) {
            char byte = 0;
            (void)!read(client, &byte, 1);
        });
        LocalProxy greeting({.kind = test.kind, .sWithTheAnswer = "220 ready\r\n"});
        const ProgramRun plain =
            Kelvaro(Join(Through(test.sScheme, greeting, quiet.Port()), {"-o", "-s", "hi"}));
        EXPECT_EQ(plain.status, kExitReply) << test.sScheme << ": " << plain.err;
        EXPECT_EQ(plain.out, "220 ready\r\n") << test.sScheme;
    }
}

// STARTTLS's plain opening and its TLS run through the tunnel as they would without it.
TEST(Proxy, CarriesStartTls) {
    std::vector<std::string> commands;
    std::mutex mutex;
    TlsServer service(
        StartTlsService("220 mail.test ESMTP\r\n", "220 go ahead\r\n", commands, mutex),
        AnswersOnce);
    LocalProxy proxy({.kind = ProxyScript::kHttp});
    const ProgramRun run =
        Kelvaro(Join(Through("http://", proxy, service.Port()),
                     {"--starttls", "smtp", "-f", Made().sAuthorityFile, "-o", "-s", "hi"}));
    service.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "reply\r\n");
    EXPECT_EQ(commands, (std::vector<std::string>{"EHLO localhost\r\n", "STARTTLS\r\n"}));
}

// A proxy that cannot be reached, closes, asks for credentials, refuses, answers in no way its
// protocol has or says nothing at all is said in one line, the proxy's own words escaped, and
// the run ends with status 4, as for a service that cannot be reached.
TEST(Proxy, SaysWhyTheWayDidNotOpen) {
    LocalServer gone([](int) {});
    const int iGonePort = gone.Port();
    gone.Stop();
    struct Case {
        const char* name;
        const char* sScheme;
        ProxyScript script;
        std::string said;  // after "kelvaro: Could not connect to localhost:PORT. "
    };
    const std::vector<Case> cases = {
        {"closed at once",
         "socks5://",
         {.bCloseAtOnce = true},
         "The proxy %P closed the connection before it answered"},
        {"credentials, SOCKS5",
         "socks5h://",
         {.iMethod = 0xFF},
         "The proxy %P asks for credentials, which kelvaro does not send"},
        {"credentials, HTTP",
         "http://",
         {.kind = ProxyScript::kHttp, .sStatusLine = "HTTP/1.1 407 Proxy Authentication Required"},
         "The proxy %P asks for credentials (\"HTTP/1.1 407 Proxy Authentication Required\"), "
         "which "
         "kelvaro does not send"},
        {"refused, SOCKS5",
         "socks5h://",
         {.iReply = 5},
         "The proxy %P could not open the way: connection refused"},
        {"refused, HTTP, its words escaped",
         "http://",
         {.kind = ProxyScript::kHttp, .sStatusLine = "HTTP/1.1 403 \x1b[2KForbidden"},
         "The proxy %P answered CONNECT with \"HTTP/1.1 403 \\x1B[2KForbidden\""},
        {"no protocol of its own",
         "http://",
         {.kind = ProxyScript::kHttp, .sStatusLine = "SSH-2.0-OpenSSH_9.2"},
         "The proxy %P answered in no way its protocol has (\"SSH-2.0-OpenSSH_9.2\")"},
        {"silent",
         "socks5h://",
         {.bNeverAnswers = true},
         "The proxy %P did not open the way within the connect time-out"},
    };
    for (const Case& test : cases) {
        LocalProxy proxy(test.script);
        const ProgramRun run =
            Kelvaro(Join(Through(test.sScheme, proxy, 7), {"--connect-timeout", "1", "-s", "hi"}));
        std::string said = test.said;
        said.replace(said.find("%P"), 2, "127.0.0.1:" + std::to_string(proxy.Port()));
        EXPECT_EQ(run.status, kExitNoConnection) << test.name << ": " << run.err;
        EXPECT_EQ(run.err, "kelvaro: Could not connect to localhost:7. " + said + "\n")
            << test.name;
    }
    const ProgramRun unreachable =
        Kelvaro({"-H", "localhost", "-p", "7", "--proxy",
                 "socks5://127.0.0.1:" + std::to_string(iGonePort), "-s", "hi"});
    EXPECT_EQ(unreachable.status, kExitNoConnection);
    EXPECT_EQ(unreachable.err, "kelvaro: Could not connect to localhost:7. The proxy 127.0.0.1:" +
                                   std::to_string(iGonePort) +
                                   " cannot be reached: Connection refused\n");
}

}  // namespace

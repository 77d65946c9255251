// Client certificates and keys as people keep them: PEM, DER and PKCS#12, locked or not, the
// passphrase from a file or typed at the terminal, and what a service that refuses one meant.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_path.h"
#include "tests/support/time_limits.h"
#include "tests/support/tls_fixture.h"
#include "tests/support/tls_runs.h"

namespace {

using namespace tls_runs;

// A service that asks for a client certificate from the test CA, and answers once.
TlsServer::Options AskingService() {
    return {.identity = &LocalIdentity(),
            .bClientCertificate = true,
            .clientAuthority = &Made().authority};
}

std::string WriteText(const std::string& sText, const std::string& sName) {
    const std::string sPath = TestPath(sName);
    std::ofstream(sPath, std::ios::binary) << sText;
    chmod(sPath.c_str(), 0600);
    return sPath;
}

// --cert sends a client certificate to a service that asks for one: its chain and key in the
// same file, or the key in a file of its own (--key); -v says which went. An encrypted key with
// no passphrase and no terminal to ask at, a key that is not the certificate's and a file that
// cannot be read are each said in one line, status 9, and so is a service that wants one and
// gets none.
TEST(ClientCertificate, IsSentWhenAsked) {
    const Identity client = Made().Leaf({.sCommonName = "kelvaro client"});
    const Identity stranger = Made().Leaf({.sCommonName = "stranger"});
    const std::string sBoth = WriteKeyPem(client, "client.pem", true);
    const std::string sCertificate = WritePem(client.certificate.get(), "client_cert.pem");
    const std::string sKey = WriteKeyPem(client, "client_key.pem", false);
    const std::string sLocked = WriteKeyPem(client, "client_locked.pem", false, "secret");
    const std::string sOtherKey = WriteKeyPem(stranger, "stranger_key.pem", false);
    const std::string sOpenKey = WriteKeyPem(client, "client_open_key.pem", false);
    chmod(sOpenKey.c_str(), 0644);
    const std::string sHuge = TestPath("huge.pem");
    std::filesystem::resize_file(WritePem(client.certificate.get(), "huge.pem"), 17 * 1024 * 1024);
    chmod(sHuge.c_str(), 0600);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string said;  // found on standard error; for a failure, its one line
    };
    const std::vector<Case> cases = {
        {"one file",
         {"--cert", sBoth, "-v"},
         kExitReply,
         "client certificate CN=kelvaro client sent"},
        {"the key apart", {"--cert", sCertificate, "--key", sKey}, kExitReply, ""},
        {"an encrypted key",
         {"--cert", sCertificate, "--key", sLocked},
         kExitTlsFailed,
         "the key in " + sLocked +
             " is encrypted, and no passphrase is given (--pass-file gives one)"},
        {"a key other users can read",
         {"--cert", sCertificate, "--key", sOpenKey},
         kExitReply,
         "kelvaro: the key in " + sOpenKey + " can be read by other users: chmod 600 " + sOpenKey +
             " keeps it yours\n"},
        {"a file far too large",
         {"--cert", sHuge},
         kExitTlsFailed,
         sHuge + ": it is over 16 MiB, far more than any certificate chain with its key"},
        {"another's key",
         {"--cert", sCertificate, "--key", sOtherKey},
         kExitTlsFailed,
         "the key in " + sOtherKey + " is not the client certificate's"},
        {"no file",
         {"--cert", "/nonexistent/client.pem"},
         kExitTlsFailed,
         "/nonexistent/client.pem: No such file or directory"},
        {"none sent", {}, kExitTlsFailed, "certificate"},
    };
    for (const Case& test : cases) {
        TlsServer server({.identity = &LocalIdentity(),
                          .bClientCertificate = true,
                          .clientAuthority = &Made().authority},
                         AnswersOnce);
        const ProgramRun run = Kelvaro(
            Join(To(server.Port()),
                 Join({"-t", "-f", Made().sAuthorityFile, "-o", "-s", "hi"}, test.options)));
        server.Stop();
        EXPECT_EQ(run.status, test.status) << test.name << ": " << run.err;
        EXPECT_NE(run.err.find(test.said), std::string::npos) << test.name << ": " << run.err;
        if (test.status == kExitReply) {
            EXPECT_EQ(run.out, "reply\r\n") << test.name;
            EXPECT_EQ(server.saw.sClientSubject, "/CN=kelvaro client") << test.name;
        } else {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
                << test.name << ": " << run.err;
        }
    }
}

// Each form a certificate and its key are kept in is read by what it holds, whatever its name;
// a locked one opens with --pass-file's first line (its line end, CR LF included, is not part of
// it), and one that cannot be opened, or is of no form known, is said in one line, status 9.
TEST(ClientCertificate, ReadsTheFormsKeysAreKeptIn) {
    const Identity client = Made().Leaf({.sCommonName = "kelvaro client"});
    const std::string sLockedP12 = WritePkcs12(client, "client.p12", "sesame");
    const std::string sOpenP12 = WritePkcs12(client, "client_open.pfx", "");
    const std::string sDer = WriteDerCertificate(client.certificate.get(), "client.der");
    chmod(sDer.c_str(), 0600);  // where the key is looked for when --key is not given
    const std::string sDerKey = WriteDerKey(client, "client_key.der");
    const std::string sLockedDerKey = WriteDerKey(client, "client_locked_key.bin", "sesame");
    const std::string sPem = WritePem(client.certificate.get(), "client_cert_only.pem");
    const std::string sLockedPem = WriteKeyPem(client, "client_locked.key", false, "sesame");
    const std::string sBothLocked = WriteKeyPem(client, "client_both_locked.pem", true, "sesame");
    const std::string sPass = WriteText("sesame\r\nsecond line\n", "pass");
    const std::string sWrongPass = WriteText("open sesame\n", "wrong_pass");
    const std::string sNoForm = WriteText("neither PEM nor DER\n", "client.p12.txt");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string said;  // empty for a run that gets the reply
    };
    const std::vector<Case> cases = {
        {"PKCS#12 with its passphrase", {"--cert", sLockedP12, "--pass-file", sPass}, ""},
        {"PKCS#12 made with an empty passphrase", {"--cert", sOpenP12}, ""},
        {"DER certificate and key", {"--cert", sDer, "--key", sDerKey}, ""},
        {"a locked DER key", {"--cert", sDer, "--key", sLockedDerKey, "--pass-file", sPass}, ""},
        {"a locked PEM key", {"--cert", sPem, "--key", sLockedPem, "--pass-file", sPass}, ""},
        {"one PEM file, its key locked", {"--cert", sBothLocked, "--pass-file", sPass}, ""},
        // Said before anything is connected to: there is no terminal to ask at.
        {"PKCS#12 with no passphrase",
         {"--cert", sLockedP12},
         "kelvaro: the key in " + sLockedP12 +
             " is encrypted, and no passphrase is given (--pass-file gives one)\n"},
        {"PKCS#12, the wrong passphrase",
         {"--cert", sLockedP12, "--pass-file", sWrongPass},
         "the passphrase given does not open " + sLockedP12},
        {"a locked key, the wrong passphrase",
         {"--cert", sPem, "--key", sLockedPem, "--pass-file", sWrongPass},
         "the passphrase given does not open the key in " + sLockedPem},
        {"a DER certificate without its key", {"--cert", sDer}, sDer + " holds no private key"},
        {"no form known", {"--cert", sNoForm}, sNoForm + " is none of PEM, DER or PKCS#12"},
        {"no passphrase file",
         {"--cert", sLockedP12, "--pass-file", "/nonexistent/pass"},
         "kelvaro: the passphrase cannot be read from /nonexistent/pass: No such file or "
         "directory\n"},
    };
    for (const Case& test : cases) {
        TlsServer server(AskingService(), AnswersOnce);
        const ProgramRun run = Kelvaro(
            Join(To(server.Port()),
                 Join({"-t", "-f", Made().sAuthorityFile, "-o", "-s", "hi"}, test.options)));
        server.Stop();
        if (test.said.empty()) {
            EXPECT_EQ(run.status, kExitReply) << test.name << ": " << run.err;
            EXPECT_EQ(run.out, "reply\r\n") << test.name;
            EXPECT_EQ(run.err, "") << test.name;
            EXPECT_EQ(server.saw.sClientSubject, "/CN=kelvaro client") << test.name;
        } else {
            EXPECT_EQ(run.status, kExitTlsFailed) << test.name << ": " << run.err;
            EXPECT_NE(run.err.find(test.said), std::string::npos) << test.name << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
                << test.name << ": " << run.err;
        }
    }
}

// A passphrase file other users can read is said, as such a key is, and still used.
TEST(ClientCertificate, APassphraseOthersCanReadIsSaid) {
    const Identity client = Made().Leaf({.sCommonName = "kelvaro client"});
    const std::string sP12 = WritePkcs12(client, "client_said.p12", "sesame");
    const std::string sPass = WriteText("sesame\n", "open_pass");
    chmod(sPass.c_str(), 0644);
    TlsServer server(AskingService(), AnswersOnce);
    const ProgramRun run =
        Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "--cert", sP12,
                                         "--pass-file", sPass, "-o", "-s", "hi"}));
    server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.err, "kelvaro: the passphrase in " + sPass +
                           " can be read by other users: chmod 600 " + sPass + " keeps it yours\n");
}

// A service's alert on the certificate it was sent is said with what it means, under TLS 1.3
// (where it comes after the client's side of the handshake is done) and TLS 1.2.
TEST(ClientCertificate, ARefusalSaysWhatTheServiceMeant) {
    const Identity stranger =
        Issue({.sCommonName = "mallory", .sAlternativeNames = "DNS:mallory"}, nullptr);
    const std::string sStranger = WriteKeyPem(stranger, "mallory.pem", true);
    for (const char* sMost : {"1.3", "1.2"}) {
        TlsServer server(AskingService(), AnswersOnce);
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "--cert", sStranger,
                                             "--tls-max", sMost, "-o", "-s", "hi"}));
        server.Stop();
        EXPECT_EQ(run.status, kExitTlsFailed) << sMost << ": " << run.err;
        EXPECT_EQ(run.err, Placed("kelvaro: TLS with %W failed: the service refused the client "
                                  "certificate CN=mallory: it does not know its issuer (tlsv1 "
                                  "alert unknown ca)\n",
                                  server.Port()))
            << sMost;
    }
}

// The program on a terminal of the test's, as its controlling terminal (a session of its own,
// as a login shell's): what it writes there is read back, what is typed is typed.
struct TerminalRun {
    Terminal terminal;
    pid_t pid = -1;

    explicit TerminalRun(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KELVARO_BINARY);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::string sTrust = "SSL_CERT_DIR=" + Made().sEmptyFolder;
        char* envp[] = {sTrust.data(), nullptr};
        const char* const sSlave = ptsname(terminal.master);
        pid = fork();
        if (pid == 0) {
            setsid();
            const int fd = open(sSlave, O_RDWR);
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            execve(argv[0], argv.data(), envp);
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (pid > 0) Wait();
    }

    // Everything written to the terminal until sText has come, or the program has ended.
    std::string ReadUntil(const std::string& sText) {
        pollfd ready{.fd = terminal.master, .events = POLLIN, .revents = 0};
        while (sShown.find(sText) == std::string::npos &&
               poll(&ready, 1, static_cast<int>(Ample(std::chrono::seconds(30)).count())) == 1) {
            char bytes[512];
            const ssize_t got = read(terminal.master, bytes, sizeof bytes);
            if (got <= 0) break;
            sShown.append(bytes, static_cast<std::size_t>(got));
        }
        return sShown;
    }
    int Wait() {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        pid = -1;
        return wstatus;
    }
    bool Echoes() const {
        termios now{};
        tcgetattr(terminal.slave, &now);
        return (now.c_lflag & ECHO) != 0;
    }

    std::string sShown;
};

// With no --pass-file, a locked key's passphrase is asked for at the terminal before the
// connection is made, with the echo off and set back after; Ctrl+C at the question ends the run
// as it always would, with the echo set back too.
TEST(ClientCertificate, AsksALockedKeysPassphraseAtTheTerminal) {
    const Identity client = Made().Leaf({.sCommonName = "kelvaro client"});
    const std::string sP12 = WritePkcs12(client, "client_asked.p12", "sesame");
    TlsServer server(AskingService(), AnswersOnce);
    const std::vector<std::string> arguments = Join(
        To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "--cert", sP12, "-o", "-s", "hi"});
    {
        TerminalRun run(arguments);
        ASSERT_NE(run.ReadUntil("Passphrase for " + sP12 + ": ").find("Passphrase for"),
                  std::string::npos)
            << run.sShown;
        run.terminal.Type("sesame\n");
        const std::string sShown = run.ReadUntil("reply");
        const int wstatus = run.Wait();
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kExitReply) << sShown;
        EXPECT_EQ(sShown.find("sesame"), std::string::npos) << sShown;
        EXPECT_NE(sShown.find("reply"), std::string::npos) << sShown;
        EXPECT_TRUE(run.Echoes());
    }
    {
        // Ctrl+D at the question: no passphrase, said before connecting.
        TerminalRun run(arguments);
        run.ReadUntil("Passphrase for");
        run.terminal.Type("\x04");
        const std::string sShown = run.ReadUntil("(--pass-file gives one)");
        const int wstatus = run.Wait();
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kExitTlsFailed) << sShown;
        EXPECT_NE(sShown.find("kelvaro: the key in " + sP12 + " is encrypted"), std::string::npos)
            << sShown;
        EXPECT_TRUE(run.Echoes());
    }
    {
        TerminalRun run(arguments);
        run.ReadUntil("Passphrase for");
        run.terminal.Type("ses\x03");
        const int wstatus = run.Wait();
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGINT) << run.sShown;
        EXPECT_TRUE(run.Echoes());
    }
    server.Stop();
    EXPECT_EQ(server.saw.sClientSubject, "/CN=kelvaro client");
}

}  // namespace

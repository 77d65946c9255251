#pragma once

// Runs of the program against TLS services of the tests' own, from the test CA.

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tls_fixture.h"

namespace tls_runs {

inline const TestAuthority& Made() {
    return TheTestAuthority();
}

// A certificate for localhost and 127.0.0.1, from the test CA.
inline const Identity& LocalIdentity() {
    static const Identity identity = Made().Leaf(
        {.sCommonName = "localhost", .sAlternativeNames = "DNS:localhost,IP:127.0.0.1"});
    return identity;
}

// environment adds to or overrides the run's PATH and its empty trust folder.
inline ProgramRun Kelvaro(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}, ProgramIo io = {}) {
    std::vector<std::string> full = {"PATH=/usr/bin:/bin", "SSL_CERT_DIR=" + Made().sEmptyFolder};
    for (const std::string& setting : environment) {
        const std::string sKey = setting.substr(0, setting.find('=') + 1);
        std::erase_if(full, [&sKey](const std::string& s) { return s.starts_with(sKey); });
        full.push_back(setting);
    }
    return RunProgram(KELVARO_BINARY, arguments, full, io);
}

inline std::vector<std::string> Join(std::vector<std::string> first,
                                     const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

inline std::vector<std::string> To(int port) {
    return {"-h", "127.0.0.1", "-p", std::to_string(port)};
}

// "%W" in a text stands for the host and port of a run.
inline std::string Placed(std::string sText, int port) {
    for (std::size_t at; (at = sText.find("%W")) != std::string::npos;)
        sText.replace(at, 2, "127.0.0.1:" + std::to_string(port));
    return sText;
}

// A service in the manner of SMTP for --starttls: it greets, answers EHLO over two lines and
// STARTTLS with goAhead, keeping the commands it read, then speaks TLS when goAhead says 220.
inline TlsServer::Options StartTlsService(std::string sGreeting, std::string sGoAhead,
                                          std::vector<std::string>& commands, std::mutex& mutex) {
    return {.identity = &LocalIdentity(),
            .plainFirst = [sGreeting, sGoAhead, &commands, &mutex](int client) {
                WriteAll(client, sGreeting);
                for (const std::string& answer :
                     {std::string("250-mail.test\r\n250 STARTTLS\r\n"), sGoAhead}) {
                    const std::string sCommand = ReadLine(client);
                    {
                        const std::lock_guard lock(mutex);
                        commands.push_back(sCommand);
                    }
                    WriteAll(client, answer);
                }
                return sGoAhead.starts_with("220 ");
            }};
}

}  // namespace tls_runs

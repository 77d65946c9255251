// TLS in batch mode, against services on 127.0.0.1 that the tests start, with a CA and
// certificates made as they run. The machine's own trust store never decides a case: each run is
// given an empty one unless the case names another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "tests/hex.h"
#include "tests/support/local_server.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/test_path.h"
#include "tests/support/tls_fixture.h"
#include "tests/support/tls_runs.h"

namespace {

using namespace std::chrono_literals;
using namespace tls_runs;

// What a refusal of the certificate says to do about it, and a plain answer to -t.
const std::string kIssuerOrSkip = "; -f FILE trusts its issuer, -k skips the check";
const std::string kNameOrSkip = "; -n NAME checks it against another name, -k skips the check";
const std::string kSkip = "; -k skips the check";
const std::string kStrictOrSkip =
    "; --no-strict lets it through with every other check, -k skips the check";
const std::string kStartTlsHint = "; a service that begins in plain text wants --starttls PROTOCOL";

std::string UtcDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char sDate[16];
    std::strftime(sDate, sizeof sDate, "%Y-%m-%d", &parts);
    return sDate;
}

// A certificate's time as a failure says it: to the second, in UTC.
std::string Stamp(const ASN1_TIME* time) {
    std::tm parts{};
    ASN1_TIME_to_tm(time, &parts);
    char sStamp[32];
    std::strftime(sStamp, sizeof sStamp, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return sStamp;
}

// A file of the test's holding bytes, open for reading, for -i.
struct InputFile {
    explicit InputFile(const std::string& bytes, const std::string& sName)
        : sPath(TestPath(sName)) {
        FILE* const out = std::fopen(sPath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~InputFile() { close(fd); }
    std::string sPath;
    int fd = -1;
};

TEST(Tls, ChecksTheCertificateByDefault) {
    const TestAuthority& made = Made();
    const Identity selfSigned =
        Issue({.sCommonName = "self", .sAlternativeNames = "IP:127.0.0.1"}, nullptr);
    const std::string sSelfSignedFile = WritePem(selfSigned.certificate.get(), "tls_self.pem");
    const std::string sHashedFolder = HashedFolder(made.authority.certificate.get(), "tls_hashed");
    struct Case {
        const char* name;
        const Identity* identity;
        std::vector<std::string> options;
        std::vector<std::string> environment;
        int status;
        std::string said;  // on standard error, whole; %W is the host and port
    };
    const Identity byName =
        made.Leaf({.sCommonName = "localhost", .sAlternativeNames = "DNS:localhost"});
    const Identity otherNames = made.Leaf(
        {.sCommonName = "x", .sAlternativeNames = "DNS:example.test,DNS:www.example.test"});
    const Identity partialWildcard =
        made.Leaf({.sCommonName = "x", .sAlternativeNames = "DNS:loc*.test"});
    const Identity expired = made.Leaf({.sCommonName = "x",
                                        .sAlternativeNames = "IP:127.0.0.1",
                                        .iValidFromDays = -30,
                                        .iValidUntilDays = -1});
    const Identity notYetValid = made.Leaf({.sCommonName = "x",
                                            .sAlternativeNames = "IP:127.0.0.1",
                                            .iValidFromDays = 1,
                                            .iValidUntilDays = 30});
    const std::string ca = made.sAuthorityFile;
    const std::string failed = "kelvaro: TLS with %W failed: ";
    const std::vector<Case> cases = {
        {"a name given by -n", &byName, {"-n", "localhost", "-f", ca}, {}, kExitReply, ""},
        {"an address", &LocalIdentity(), {"-f", ca}, {}, kExitReply, ""},
        {"trusted by the system's folder",
         &LocalIdentity(),
         {},
         {"SSL_CERT_DIR=" + sHashedFolder},
         kExitReply,
         ""},
        {"trusted by SSL_CERT_FILE", &LocalIdentity(), {}, {"SSL_CERT_FILE=" + ca}, kExitReply, ""},
        {"self-signed, trusted by -f", &selfSigned, {"-f", sSelfSignedFile}, {}, kExitReply, ""},
        {"another name",
         &otherNames,
         {"-n", "localhost", "-f", ca},
         {},
         kExitTlsFailed,
         failed +
             "hostname mismatch: the certificate is for example.test, www.example.test, "
             "not localhost" +
             kNameOrSkip + "\n"},
        {"no entry for the address",
         &byName,
         {"-f", ca},
         {},
         kExitTlsFailed,
         failed + "IP address mismatch: the certificate is for localhost, not 127.0.0.1" +
             kNameOrSkip + "\n"},
        {"a partial wildcard",
         &partialWildcard,
         {"-n", "local.test", "-f", ca},
         {},
         kExitTlsFailed,
         failed + "hostname mismatch: the certificate is for loc*.test, not local.test" +
             kNameOrSkip + "\n"},
        {"expired",
         &expired,
         {"-f", ca},
         {},
         kExitTlsFailed,
         failed + "certificate has expired on " +
             Stamp(X509_get0_notAfter(expired.certificate.get())) + " (the service's certificate)" +
             kSkip + "\n"},
        {"not yet valid",
         &notYetValid,
         {"-f", ca},
         {},
         kExitTlsFailed,
         failed + "certificate is not yet valid: valid from " +
             Stamp(X509_get0_notBefore(notYetValid.certificate.get())) +
             " (the service's certificate)" + kSkip + "\n"},
        {"an untrusted issuer",
         &LocalIdentity(),
         {},
         {},
         kExitTlsFailed,
         failed + "unable to get local issuer certificate (issued by CN=Kelvaro Test CA)" +
             kIssuerOrSkip + "\n"},
        {"self-signed",
         &selfSigned,
         {},
         {},
         kExitTlsFailed,
         failed + "self-signed certificate for 127.0.0.1" + kIssuerOrSkip + "\n"},
        {"unchecked with -k",
         &selfSigned,
         {"-k"},
         {},
         kExitReply,
         "kelvaro: The certificate of %W is not checked (-k)\n"},
        {"a trust file that is not there",
         &LocalIdentity(),
         {"-f", "/nonexistent/ca.pem"},
         {},
         kExitTlsFailed,
         failed + "cannot use the certificates in /nonexistent/ca.pem: No such file or "
                  "directory\n"},
    };
    for (const Case& test : cases) {
        TlsServer server({.identity = test.identity}, AnswersOnce);
        const ProgramRun run = Kelvaro(
            Join(To(server.Port()), Join({"-t", "-s", "hi"}, test.options)), test.environment);
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(run.err, Placed(test.said, server.Port())) << test.name;
    }
}

// Stricter than the peers where it is safe: a name is never taken from the subject, a chain
// must be as RFC 5280 has it, and a certificate the user trusts may anchor a chain whatever its
// place in it. A failure says which certificate of the chain it is on.
TEST(Tls, TheCheckIsStrictAndNamesTheCertificate) {
    const TestAuthority& made = Made();
    const Identity root = Issue({.sCommonName = "Kelvaro Root", .bAuthority = true}, nullptr);
    const Identity intermediate =
        Issue({.sCommonName = "Kelvaro Intermediate", .bAuthority = true}, &root);
    const Identity underIntermediate =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &intermediate);
    const Identity expiredRoot = Issue({.sCommonName = "Expired Root",
                                        .iValidFromDays = -30,
                                        .iValidUntilDays = -1,
                                        .bAuthority = true},
                                       nullptr);
    const Identity underExpiredRoot =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &expiredRoot);
    const Identity laxRoot = Issue(
        {.sCommonName = "Lax Root", .bAuthority = true, .bCriticalConstraints = false}, nullptr);
    const Identity underLaxRoot =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &laxRoot);
    const Identity commonNameOnly = made.Leaf({.sCommonName = "localhost"});
    const Identity noKeyIdentifiers = made.Leaf(
        {.sCommonName = "x", .sAlternativeNames = "IP:127.0.0.1", .bKeyIdentifiers = false});
    const Identity namesTwice = made.Leaf(
        {.sCommonName = "x", .sAlternativeNames = "IP:127.0.0.1", .bAlternativeNamesTwice = true});
    const Identity huge = made.Leaf(
        {.sCommonName = "x", .sAlternativeNames = "IP:127.0.0.1", .iCommentBytes = 120 * 1024});
    const std::string failed = "kelvaro: TLS with %W failed: ";
    struct Case {
        const char* name;
        const Identity* identity;
        const Identity* trusted;
        std::vector<std::string> options;
        int status;
        std::string said;
        const Identity* sentWith = nullptr;  // what the service sends after its own certificate
    };
    const std::vector<Case> cases = {
        {"an intermediate trusted by -f", &underIntermediate, &intermediate, {}, kExitReply, ""},
        {"a root the service sends, not trusted",
         &underExpiredRoot,
         &made.authority,
         {},
         kExitTlsFailed,
         failed +
             "self-signed certificate in certificate chain (the root CN=Expired Root, which "
             "is not trusted)" +
             kIssuerOrSkip + "\n",
         &expiredRoot},
        {"a root trusted by -f, the service sending no intermediate",
         &underIntermediate,
         &root,
         {},
         kExitTlsFailed,
         failed + "unable to get local issuer certificate (issued by CN=Kelvaro Intermediate)" +
             kIssuerOrSkip + "\n"},
        {"an expired root",
         &underExpiredRoot,
         &expiredRoot,
         {},
         kExitTlsFailed,
         failed + "certificate has expired on " +
             Stamp(X509_get0_notAfter(expiredRoot.certificate.get())) +
             " (the root CN=Expired Root)" + kSkip + "\n"},
        {"a CA whose basic constraints are not critical",
         &underLaxRoot,
         &laxRoot,
         {},
         kExitTlsFailed,
         failed +
             "Basic Constraints of CA cert not marked critical (the root CN=Lax Root, issued "
             "by CN=Lax Root)" +
             kStrictOrSkip + "\n"},
        {"no authority key identifier",
         &noKeyIdentifiers,
         &made.authority,
         {},
         kExitTlsFailed,
         failed + "Missing Authority Key Identifier (issued by CN=Kelvaro Test CA)" +
             kStrictOrSkip + "\n"},
        {"a name only in the subject's common name",
         &commonNameOnly,
         &made.authority,
         {"-n", "localhost"},
         kExitTlsFailed,
         failed +
             "hostname mismatch: the certificate names no host or address (only its "
             "subject, CN=localhost, which is never checked), not localhost" +
             kNameOrSkip + "\n"},
        {"the alternative names twice",
         &namesTwice,
         &made.authority,
         {},
         kExitTlsFailed,
         failed +
             "the service's certificate cannot be read: it holds an extension that is not "
             "well formed, or one twice (unable to get local issuer certificate)" +
             kIssuerOrSkip + "\n"},
        {"a certificate over the handshake's limit",
         &huge,
         &made.authority,
         {},
         kExitTlsFailed,
         failed + "the service's certificates are larger than the 100 KiB a handshake message "
                  "may hold (excessive message size)\n"},
    };
    for (const Case& test : cases) {
        TlsServer server({.identity = test.identity, .chain = test.sentWith}, AnswersOnce);
        const std::string sTrusted = WritePem(test.trusted->certificate.get(), "tls_strict.pem");
        const ProgramRun run = Kelvaro(
            Join(To(server.Port()), Join({"-t", "-f", sTrusted, "-s", "hi"}, test.options)));
        EXPECT_EQ(run.status, test.status) << test.name;
        EXPECT_EQ(run.err, Placed(test.said, server.Port())) << test.name;
    }
}

// What a certificate says reaches the terminal with its control characters escaped, and its
// names as RFC 2253 writes them, so that no name can pass for a line of kelvaro's own or for
// attributes it does not have.
TEST(Tls, ACertificatesWordsCannotActOnTheTerminal) {
    const Identity spoofing = Issue(
        {.sCommonName = "x", .sAlternativeNames = "DNS:\x1b[2K\rkelvaro: Connected"}, nullptr);
    const Identity slashes = Issue(
        {.sCommonName = "evil.test/CN=bank.example, O=Real Bank", .bAuthority = true}, nullptr);
    const Identity underSlashes =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &slashes);
    const std::string failed = "kelvaro: TLS with %W failed: ";
    const std::vector<std::pair<const Identity*, std::string>> cases = {
        {&spoofing, failed + "self-signed certificate for \\x1B[2K\\x0Dkelvaro: Connected" +
                        kIssuerOrSkip + "\n"},
        {&underSlashes, failed +
                            "unable to get local issuer certificate (issued by "
                            "CN=evil.test/CN=bank.example\\, O=Real Bank)" +
                            kIssuerOrSkip + "\n"},
    };
    for (const auto& [identity, said] : cases) {
        TlsServer server({.identity = identity}, AnswersOnce);
        const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "-s", "hi"}));
        EXPECT_EQ(run.status, kExitTlsFailed);
        EXPECT_EQ(run.err, Placed(said, server.Port()));
    }
}

// A trust file that is no regular file, or far beyond any real set of certificates, is refused
// at once: a FIFO would hold the run before the handshake's limit began.
TEST(Tls, ATrustFileThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string sFifo = TestPath("tls_trust_fifo");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    const std::string sHuge = TestPath("tls_trust_huge.pem");
    std::ofstream{sHuge};
    ASSERT_EQ(truncate(sHuge.c_str(), 17 << 20), 0);
    const std::string failed = "kelvaro: TLS with %W failed: cannot use the certificates in ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {sFifo, failed + sFifo + ": it is not a regular file\n"},
        {"/dev/zero", failed + "/dev/zero: it is not a regular file\n"},
        {sHuge,
         failed + sHuge + ": it is over 16 MiB, far more than any set of trusted certificates\n"},
    };
    for (const auto& [sFile, said] : cases) {
        TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
        const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "-f", sFile, "-s", "hi"}));
        EXPECT_EQ(run.status, kExitTlsFailed) << sFile;
        EXPECT_EQ(run.err, Placed(said, server.Port())) << sFile;
    }
    // The bundle file, and a file of the hashed folder, are read only when needed, and then
    // refused as -f's would be, which is said with why the chain could not be completed.
    const std::string sFolder = TestPath("tls_hashed_fifo");
    mkdir(sFolder.c_str(), 0700);
    char sHash[16];
    std::snprintf(sHash, sizeof sHash, "/%08lx.0",
                  X509_subject_name_hash(Made().authority.certificate.get()));
    ASSERT_EQ(mkfifo((sFolder + sHash).c_str(), 0600), 0);
    const std::string sUntrusted =
        "kelvaro: TLS with %W failed: unable to get local issuer "
        "certificate (issued by CN=Kelvaro Test CA); ";
    const std::vector<std::pair<std::string, std::string>> environments = {
        {"SSL_CERT_FILE=" + sFifo,
         sUntrusted + sFifo + " was not read: it is not a regular file" + kIssuerOrSkip + "\n"},
        {"SSL_CERT_DIR=" + sFolder, sUntrusted + sFolder + sHash +
                                        " was not read: it is not a regular file" + kIssuerOrSkip +
                                        "\n"},
    };
    for (const auto& [sSetting, said] : environments) {
        TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
        const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "-s", "hi"}), {sSetting});
        EXPECT_EQ(run.status, kExitTlsFailed) << sSetting;
        EXPECT_EQ(run.err, Placed(said, server.Port())) << sSetting;
    }
}

// -H with a name connects by it and checks it; an address is never sent as the server's name.
TEST(Tls, SendsTheNameAndNeverAnAddress) {
    const std::string ca = Made().sAuthorityFile;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-h", "127.0.0.1", "-n", "localhost"}, "localhost"},
        {{"-H", "localhost"}, "localhost"},
        {{"-H", "localhost."}, "localhost"},
        {{"-h", "127.0.0.1"}, ""},
        {{"-H", "127.0.0.1"}, ""},
    };
    for (const auto& [host, sni] : cases) {
        TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
        const ProgramRun run =
            Kelvaro(Join(host, {"-p", std::to_string(server.Port()), "-t", "-f", ca, "-s", "hi"}));
        server.Stop();
        EXPECT_EQ(run.status, kExitReply) << testing::PrintToString(host) << run.err;
        EXPECT_EQ(server.saw.sServerName, sni) << testing::PrintToString(host);
    }
}

// A name that SNI cannot carry is a usage error, never a handshake without SNI: too long, an
// empty label, or a character beyond the letters, digits, hyphens and underscores of a name.
TEST(Tls, ANameSniCannotCarryIsAUsageError) {
    const std::string sLong = std::string(250, 'a') + ".test";
    const std::string sRule =
        ": cannot be sent as the server's name (SNI); a name is ASCII letters, digits, hyphens "
        "and underscores between dots, at most 253 in all\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-h", "127.0.0.1", "-n", "a..b"}, "kelvaro: -n a..b" + sRule},
        {{"-h", "127.0.0.1", "-n", "bank example"}, "kelvaro: -n bank example" + sRule},
        {{"-H", sLong}, "kelvaro: -H " + sLong + sRule},
        {{"-H", "caf\xC3\xA9.test"}, "kelvaro: -H caf\xC3\xA9.test" + sRule},
    };
    for (const auto& [host, said] : cases) {
        const ProgramRun run = Kelvaro(Join(host, {"-p", "7", "-t", "-s", "hi"}));
        EXPECT_EQ(run.status, kExitUsage) << said;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    }
}

// -v names what was agreed, in one line after the connection's.
TEST(Tls, SaysWhatWasAgreedWithV) {
    struct Case {
        int iMostVersion;
        std::vector<std::string> options;
        std::string sVersion;
        std::string sChecked;
    };
    const std::vector<Case> cases = {
        {0, {"-f", Made().sAuthorityFile}, "TLS 1.3", "certificate checked"},
        {TLS1_2_VERSION, {"-f", Made().sAuthorityFile}, "TLS 1.2", "certificate checked"},
        {0, {"-k"}, "TLS 1.3", "certificate not checked"},
    };
    const std::string sUntil = UtcDate(std::chrono::system_clock::now() + 24h * 30);
    for (const Case& test : cases) {
        TlsServer server({.identity = &LocalIdentity(), .iMostVersion = test.iMostVersion},
                         AnswersOnce);
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), Join({"-t", "-v", "-o", "-s", "hi"}, test.options)));
        EXPECT_EQ(run.status, kExitReply) << test.sVersion;
        EXPECT_EQ(run.out, "reply\r\n");
        const std::regex agreed(
            "\nkelvaro: Connected to 127\\.0\\.0\\.1:\\d+\nkelvaro: " + test.sVersion +
            ", [A-Z0-9_-]+, subject CN=localhost, issuer CN=Kelvaro Test CA, valid until " +
            sUntil + " \\d\\d:\\d\\d:\\d\\d UTC, SHA-256 ([0-9A-F]{2}:){31}[0-9A-F]{2}, " +
            test.sChecked + "\n");
        EXPECT_TRUE(std::regex_search(run.err, agreed)) << run.err;
    }
}

// --timing says each part of the run, from its start, in order; an address has no lookup.
TEST(Tls, TimingSaysWhereTheRunsTimeWent) {
    TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
    const ProgramRun run = Kelvaro(
        Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "--timing", "-s", "hi"}));
    EXPECT_EQ(run.status, kExitReply);
    std::smatch parts;
    const std::string sSeconds = "(\\d+\\.\\d{6}) s";
    ASSERT_TRUE(std::regex_match(
        run.err, parts,
        std::regex("kelvaro: times: lookup -, connect " + sSeconds + ", tls " + sSeconds +
                   ", first byte " + sSeconds + ", total " + sSeconds + "\n")))
        << run.err;
    for (std::size_t i = 1; i + 1 < parts.size(); ++i)
        EXPECT_LE(std::stod(parts[i]), std::stod(parts[i + 1])) << run.err;
}

// -v -v also says each certificate the service sent, its own first, a line each for its
// subject, issuer, dates (UTC), names and fingerprint, its words escaped as every peer's are; -v
// alone does not.
TEST(Tls, ShowsTheChainWithVTwice) {
    const Identity intermediate =
        Made().Leaf({.sCommonName = "Kelvaro Intermediate", .bAuthority = true});
    const Identity leaf = Issue(
        {.sCommonName = "leaf", .sAlternativeNames = "DNS:localhost,DNS:evil\x1b[2K,IP:127.0.0.1"},
        &intermediate);
    TlsServer server({.identity = &leaf, .chain = &intermediate}, AnswersOnce);
    const std::vector<std::string> arguments =
        Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-o", "-s", "hi"});
    const ProgramRun twice = Kelvaro(Join(arguments, {"-v", "-v"}));
    EXPECT_EQ(twice.status, kExitReply) << twice.err;
    const std::string sDate = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC";
    const std::string sFingerprint = "SHA-256 ([0-9A-F]{2}:){31}[0-9A-F]{2}\n";
    const auto facts = [](const std::string& sCa) {
        return "kelvaro:   serial [0-9A-F]{2}(:[0-9A-F]{2})*\nkelvaro:   key EC P-256, signed with "
               "ecdsa-with-SHA256, " +
               sCa + "\nkelvaro:   ";
    };
    const std::regex chain(
        "kelvaro: certificate 1 of 2: subject CN=leaf\nkelvaro:   issuer CN=Kelvaro Intermediate\n"
        "kelvaro:   valid from " +
        sDate + " to " + sDate +
        "\n"
        "kelvaro:   names localhost, evil\\\\x1B\\[2K, 127\\.0\\.0\\.1\n" +
        facts("not a CA") + sFingerprint +
        "kelvaro: certificate 2 of 2: subject CN=Kelvaro Intermediate\n"
        "kelvaro:   issuer CN=Kelvaro Test CA\nkelvaro:   valid from " +
        sDate + " to " + sDate + "\nkelvaro:   names none\n" + facts("a CA") + sFingerprint +
        "kelvaro: chain completed by CN=Kelvaro Test CA, trusted here\n");
    EXPECT_TRUE(std::regex_search(twice.err, chain)) << twice.err;
    const ProgramRun once = Kelvaro(Join(arguments, {"-v"}));
    EXPECT_EQ(once.err.find("certificate 1 of"), std::string::npos) << once.err;
}

// When the check refuses the chain, -v -v shows it before the refusal, which it explains, and
// --save-chain keeps what the service sent as PEM whatever the check found.
TEST(Tls, AChainTheCheckRefusesIsShownAndKept) {
    TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
    const std::string sFile = TestPath("saved_chain.pem");
    const std::string sPem = [] {
        BIO* const out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, LocalIdentity().certificate.get());
        char* sBytes = nullptr;
        const long iLength = BIO_get_mem_data(out, &sBytes);
        std::string sText(sBytes, static_cast<std::size_t>(iLength));
        BIO_free(out);
        return sText;
    }();
    const auto saved = [&sFile] {
        std::ifstream file(sFile);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const ProgramRun refused =
        Kelvaro(Join(To(server.Port()), {"-t", "-v", "-v", "--save-chain", sFile, "-s", "hi"}));
    EXPECT_EQ(refused.status, kExitTlsFailed);
    const std::size_t iChain =
        refused.err.find("kelvaro: certificate 1 of 1: subject CN=localhost\n");
    EXPECT_NE(iChain, std::string::npos) << refused.err;
    EXPECT_LT(iChain, refused.err.find("failed: unable to get local issuer certificate"))
        << refused.err;
    EXPECT_EQ(refused.err.find("chain completed by"), std::string::npos) << refused.err;
    EXPECT_EQ(saved(), sPem);

    std::filesystem::remove(sFile);
    const ProgramRun checked = Kelvaro(Join(
        To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "--save-chain", sFile, "-s", "hi"}));
    EXPECT_EQ(checked.status, kExitReply) << checked.err;
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(saved(), sPem);

    LocalServer plain([](int client) { WriteAll(client, "220 plain\r\n"); });
    const ProgramRun none =
        Kelvaro(Join(To(plain.Port()), {"-t", "--save-chain", sFile + ".none", "-s", "hi"}));
    EXPECT_NE(none.err.find("kelvaro: the service sent no certificate: " + sFile +
                            ".none was not written\n"),
              std::string::npos)
        << none.err;
    EXPECT_FALSE(std::filesystem::exists(sFile + ".none"));
}

// --no-strict keeps every check but the rules of RFC 5280 only the strict check adds: a CA made
// without key usage, as openssl req -x509 makes one with Debian's configuration, passes; an
// expired certificate under it still does not. The strict check's refusal says so.
TEST(Tls, NoStrictLetsThroughOnlyWhatTheStrictRulesRefuse) {
    const Identity root =
        Issue({.sCommonName = "Plain Root", .bAuthority = true, .bKeyUsage = false}, nullptr);
    const Identity leaf =
        Issue({.sCommonName = "leaf", .sAlternativeNames = "IP:127.0.0.1"}, &root);
    const Identity expired = Issue({.sCommonName = "leaf",
                                    .sAlternativeNames = "IP:127.0.0.1",
                                    .iValidFromDays = -30,
                                    .iValidUntilDays = -1},
                                   &root);
    const std::string sRoot = WriteKeyPem(root, "plain_root.pem", true);
    TlsServer server({.identity = &leaf}, AnswersOnce);
    const std::vector<std::string> checked = Join(To(server.Port()), {"-t", "-f", sRoot});
    const ProgramRun strict = Kelvaro(Join(checked, {"-s", "hi"}));
    EXPECT_EQ(strict.status, kExitTlsFailed);
    EXPECT_NE(strict.err.find("CA cert does not include key usage extension"), std::string::npos)
        << strict.err;
    EXPECT_NE(strict.err.find("; --no-strict lets it through with every other check, -k skips "
                              "the check\n"),
              std::string::npos)
        << strict.err;
    const ProgramRun lax = Kelvaro(Join(checked, {"--no-strict", "-v", "-o", "-s", "hi"}));
    EXPECT_EQ(lax.status, kExitReply) << lax.err;
    EXPECT_NE(lax.err.find("certificate checked without the strict rules"), std::string::npos)
        << lax.err;
    TlsServer expiredServer({.identity = &expired}, AnswersOnce);
    const ProgramRun stillChecked =
        Kelvaro(Join(To(expiredServer.Port()), {"-t", "-f", sRoot, "--no-strict", "-s", "hi"}));
    EXPECT_EQ(stillChecked.status, kExitTlsFailed);
    EXPECT_NE(stillChecked.err.find("certificate has expired"), std::string::npos)
        << stillChecked.err;
}

// What is offered: the versions, the ciphers and the application protocols, each as asked, and
// what was agreed said by -v.
TEST(Tls, OffersTheVersionsCiphersAndProtocolsAskedFor) {
    struct Case {
        TlsServer::Options service;
        std::vector<std::string> options;
        int iStatus;
        std::string sSaid;
    };
    const std::string sHttp11 = std::string("\x08http/1.1");
    const std::vector<Case> cases = {
        {{.identity = &LocalIdentity()}, {"--tls-max", "1.2"}, kExitReply, "kelvaro: TLS 1.2, "},
        {{.identity = &LocalIdentity(), .iMostVersion = TLS1_2_VERSION},
         {"--tls-min", "1.3"},
         kExitTlsFailed,
         "failed: "},
        {{.identity = &LocalIdentity()},
         {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-AES128-GCM-SHA256"},
         kExitReply,
         "kelvaro: TLS 1.2, ECDHE-ECDSA-AES128-GCM-SHA256, "},
        {{.identity = &LocalIdentity()},
         {"--tls13-ciphers", "TLS_CHACHA20_POLY1305_SHA256"},
         kExitReply,
         "kelvaro: TLS 1.3, TLS_CHACHA20_POLY1305_SHA256, "},
        {{.identity = &LocalIdentity()},
         {"--ciphers", "NOSUCHCIPHER"},
         kExitTlsFailed,
         "failed: no cipher in NOSUCHCIPHER is known to OpenSSL"},
        {{.identity = &LocalIdentity(), .sAlpn = sHttp11},
         {"--alpn", "h2,http/1.1"},
         kExitReply,
         ", certificate checked, ALPN http/1.1\n"},
        {{.identity = &LocalIdentity(), .sAlpn = sHttp11},
         {"--alpn", "h2"},
         kExitReply,
         ", ALPN: the service agreed on none of h2\n"},
        {{.identity = &LocalIdentity()},
         {"--tls-min", "1.0"},
         kExitReply,
         "kelvaro: versions below TLS 1.2 are offered: OpenSSL's security level is lowered to 0 "
         "for this run alone\n"},
    };
    for (const Case& test : cases) {
        TlsServer server(test.service, AnswersOnce);
        const ProgramRun run = Kelvaro(
            Join(To(server.Port()),
                 Join({"-t", "-f", Made().sAuthorityFile, "-v", "-s", "hi"}, test.options)));
        EXPECT_EQ(run.status, test.iStatus) << test.options[0] << " " << run.err;
        EXPECT_NE(run.err.find(test.sSaid), std::string::npos) << test.sSaid << " in " << run.err;
    }
}

// Names from a certificate are escaped whole, before they are put into lines: a line feed in a
// name never starts a line of its own (no forged fingerprint or check), and C1 controls and
// bidirectional overrides reach no terminal.
TEST(Tls, ACertificatesNamesCannotForgeLines) {
    const Identity leaf = Made().Leaf(
        {.sCommonName = "\u202emoc.knab",
         .sAlternativeNames =
             "DNS:localhost,DNS:evil.example\n  SHA-256 00:11\ncertificate checked,DNS:a\u009b1Ab,"
             "IP:127.0.0.1"});
    TlsServer server({.identity = &leaf}, AnswersOnce);
    const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "-k", "-v", "-v", "-s", "hi"}));
    EXPECT_EQ(run.status, kExitReply) << run.err;
    for (const char* sForged :
         {"\nkelvaro:   SHA-256 00:11", "\nkelvaro: certificate checked", "\u202e", "\u009b"}) {
        EXPECT_EQ(run.err.find(sForged), std::string::npos) << sForged << " in " << run.err;
    }
    EXPECT_NE(run.err.find("subject CN=\\xE2\\x80\\xAEmoc.knab\n"), std::string::npos) << run.err;
    for (const char* sEscaped :
         {"names localhost, evil.example\\x0A  SHA-256 00:11\\x0Acertificate checked",
          "a\\xC2\\x9B1Ab"}) {
        EXPECT_NE(run.err.find(sEscaped), std::string::npos) << sEscaped << " in " << run.err;
    }
}

// Status 9 and one line, for whatever stops TLS before the session is had; 4 stays the TCP
// connect's.
TEST(Tls, AServiceWithoutTlsFailsWithItsOwnStatus) {
    struct Case {
        const char* name;
        std::function<void(int client)> service;
        std::string sWhy;
    };
    const std::vector<Case> cases = {
        {"a greeting in plain text",
         [](int client) {
             WriteAll(client, "220 mail.test ESMTP ready\r\n");
             ReadUntilClosed(client);
         },
         "the service did not answer in TLS (wrong version number)" + kStartTlsHint},
        {"an HTTP answer",
         [](int client) {
             ReadAtLeast(client, 1);
             WriteAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
             ReadUntilClosed(client);
         },
         "the service did not answer in TLS (wrong version number)" + kStartTlsHint},
        {"a reset in the handshake",
         [](int client) {
             ReadAtLeast(client, 1);
             ResetOnClose(client);
         },
         "Connection reset by peer"},
        {"a close in the handshake",
         [](int client) {
             ReadAtLeast(client, 1);
             CloseWithoutReset(client);
         },
         "the service closed the connection in the handshake"},
        {"silence", [](int client) { ReadUntilClosed(client); },
         "the service did not finish the TLS handshake within 5 s"},
    };
    for (const Case& test : cases) {
        LocalServer server(test.service);
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-s", "hi"}));
        EXPECT_EQ(run.status, kExitTlsFailed) << test.name;
        EXPECT_EQ(run.err,
                  Placed("kelvaro: TLS with %W failed: " + test.sWhy + "\n", server.Port()))
            << test.name;
    }
    const ProgramRun refused =
        Kelvaro(Join(To(RefusingPort()), {"-t", "-f", Made().sAuthorityFile, "-s", "hi"}));
    EXPECT_EQ(refused.status, kExitNoConnection);
}

// The TLS module's own sentences are in the run's language as the program's are, though the
// module words them with its own copy of the words.
TEST(Tls, TheModulesSentencesAreInTheRunsLanguage) {
    LocalServer server([](int client) {
        WriteAll(client, "220 mail.test ESMTP ready\r\n");
        ReadUntilClosed(client);
    });
    const ProgramRun run =
        Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-s", "hi"}),
                {"LC_ALL=C.UTF-8", "LANGUAGE=de"});
    EXPECT_EQ(run.status, kExitTlsFailed);
    EXPECT_EQ(run.err, Placed("kelvaro: TLS mit %W fehlgeschlagen: der Dienst hat nicht in TLS "
                              "geantwortet (wrong version number); ein Dienst, der im Klartext "
                              "beginnt, verlangt --starttls PROTOKOLL\n",
                              server.Port()));
}

// A service that wants a client certificate refuses in the handshake under TLS 1.2, and only at
// the first read under TLS 1.3: both are TLS refused, not a missing reply.
TEST(Tls, AServiceThatDemandsAClientCertificateRefusesTls) {
    for (const int iMostVersion : {TLS1_2_VERSION, 0}) {
        TlsServer server({.identity = &LocalIdentity(),
                          .iMostVersion = iMostVersion,
                          .bClientCertificate = true},
                         AnswersOnce);
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-s", "hi"}));
        EXPECT_EQ(run.status, kExitTlsFailed) << iMostVersion;
        EXPECT_NE(run.err.find("failed: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("asks for a client certificate"), std::string::npos) << run.err;
    }
}

// A close without close_notify after the reply is still a close, once all that came is
// delivered; it is said even without -v, so that a reply cut short can be told from a whole one.
TEST(Tls, AClosedConnectionDeliversWhatCameFirst) {
    const std::string sCut =
        "Connection closed by %W without close_notify: the reply may be cut short\n";
    for (const bool bCloseNotify : {true, false}) {
        for (const bool bAll : {true, false}) {
            TlsServer server({.identity = &LocalIdentity()}, [bCloseNotify](SSL* ssl, int) {
                TlsReadAtLeast(ssl, 1);
                TlsWriteAll(ssl, "reply\r\n");
                if (bCloseNotify) TlsCloseNotify(ssl);
            });
            std::vector<std::string> options = {"-t", "-f", Made().sAuthorityFile, "-v", "-o",
                                                "-s", "hi"};
            if (bAll) options.push_back("-a");
            const ProgramRun run = Kelvaro(Join(To(server.Port()), options));
            const std::string context = std::string(bCloseNotify ? "close_notify" : "bare close") +
                                        (bAll ? " with -a" : "");
            EXPECT_EQ(run.status, kExitReply) << context;
            EXPECT_EQ(run.out, "reply\r\n") << context;
            if (!bAll) continue;
            const std::string closed =
                Placed(bCloseNotify ? "Connection closed by %W\n" : sCut, server.Port());
            EXPECT_TRUE(run.err.ends_with("kelvaro: " + closed)) << context << ": " << run.err;
        }
    }
    TlsServer server({.identity = &LocalIdentity()}, [](SSL* ssl, int) {
        TlsReadAtLeast(ssl, 1);
        TlsWriteAll(ssl, "reply\r\n");
    });
    const ProgramRun run = Kelvaro(
        Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-a", "-o", "-s", "hi"}));
    EXPECT_EQ(run.status, kExitReply);
    EXPECT_EQ(run.err, "kelvaro: " + Placed(sCut, server.Port()));
}

// What the plain socket promises holds over TLS: a reply in several records is one block, every
// byte comes back in order, -N ends the input with close_notify.
TEST(Tls, EveryByteArrivesInOrder) {
    const std::string ca = Made().sAuthorityFile;
    {
        const std::string reply = Pattern(40000);
        TlsServer server({.identity = &LocalIdentity()}, [&reply](SSL* ssl, int) {
            TlsReadAtLeast(ssl, 1);
            TlsWriteAll(ssl, reply);
            TlsReadAtLeast(ssl, std::string::npos);
        });
        const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "-f", ca, "-o", "-s", "hi"}));
        EXPECT_EQ(run.status, kExitReply);
        EXPECT_TRUE(run.out == reply) << run.out.size() << " bytes of " << reply.size();
    }
    {
        const std::string bytes = Pattern(16 << 20);
        const InputFile input(bytes, "tls_echo_input");
        TlsServer echo({.identity = &LocalIdentity()}, [](SSL* ssl, int) {
            char buffer[65536];
            for (int got; (got = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
                TlsWriteAll(ssl, std::string_view(buffer, static_cast<std::size_t>(got)));
            TlsCloseNotify(ssl);
        });
        const ProgramRun run =
            Kelvaro(Join(To(echo.Port()), {"-t", "-f", ca, "-i", "-c", "n", "-N", "-a", "-o"}), {},
                    {.input = input.fd});
        EXPECT_EQ(run.status, kExitReply) << run.err;
        EXPECT_EQ(run.out.size(), bytes.size()) << run.err;
        EXPECT_TRUE(run.out == bytes);
    }
    {
        TlsServer counting({.identity = &LocalIdentity()}, [](SSL* ssl, int) {
            const std::string input = TlsReadAtLeast(ssl, std::string::npos);
            TlsWriteAll(ssl, std::to_string(input.size()) + "\n");
            TlsCloseNotify(ssl);
        });
        const ProgramRun run =
            Kelvaro(Join(To(counting.Port()), {"-t", "-f", ca, "-N", "-a", "-o", "-s", "hello"}));
        EXPECT_EQ(run.status, kExitReply) << run.err;
        EXPECT_EQ(run.out, "7\n");
    }
}

// A record read only in part leaves the rest decrypted inside OpenSSL, where the socket can no
// longer say it is there: a reply of a short record and four whole ones in one write, from a
// service that then goes quiet, arrives whole all the same.
TEST(Tls, NoDecryptedByteIsLeftInside) {
    const std::string reply = Pattern(100 + 4 * 16384);
    TlsServer server({.identity = &LocalIdentity()}, [&reply](SSL* ssl, int) {
        TlsReadAtLeast(ssl, 1);
        SSL_write(ssl, reply.data(), 100);
        TlsWriteAll(ssl, std::string_view(reply).substr(100));
        TlsReadAtLeast(ssl, std::string::npos);
    });
    const ProgramRun run = Kelvaro(Join(
        To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-a", "-o", "-w", "2", "-s", "hi"}));
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out.size(), reply.size());
    EXPECT_TRUE(run.out == reply);
}

// A service that floods key updates, records without data, holds neither the loop nor the clock:
// the block that came before them ends the run at once. The flood is made before it is sent, so
// that it arrives faster than any client can take it in, and is larger than the sockets can hold:
// the service sees the client go before it has sent it all, which a client held inside OpenSSL
// until the flood was over never would.
TEST(Tls, AFloodOfKeyUpdatesHoldsNothingUp) {
    std::atomic<bool> bClientLeft = false;
    TlsServer server({.identity = &LocalIdentity()}, [&bClientLeft](SSL* ssl, int client) {
        TlsReadAtLeast(ssl, 1);
        BIO* const made = BIO_new(BIO_s_mem());
        SSL_set0_wbio(ssl, made);
        SSL_write(ssl, "START\r\n", 7);
        for (int i = 0; i < 400'000; ++i) {
            SSL_key_update(ssl, SSL_KEY_UPDATE_NOT_REQUESTED);
            SSL_do_handshake(ssl);
        }
        char* bytes = nullptr;
        const long iMade = BIO_get_mem_data(made, &bytes);
        for (long iSent = 0; iSent < iMade;) {
            const ssize_t sent =
                send(client, bytes + iSent, static_cast<std::size_t>(iMade - iSent), MSG_NOSIGNAL);
            if (sent <= 0) {
                bClientLeft = true;
                return;
            }
            iSent += sent;
        }
    });
    const ProgramRun run = Kelvaro(Join(
        To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-o", "-w", "120", "-s", "hi"}));
    server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "START\r\n");
    EXPECT_TRUE(bClientLeft);
}

// close_notify that the socket cannot take at once is sent when it can: with -N before the end
// of the sending side, and at the end of a run before the connection is closed. The service
// hears it, never a bare close.
TEST(Tls, CloseNotifyWaitsForTheSocket) {
    for (const bool bEndInput : {true, false}) {
        std::atomic<bool> bCloseNotify = false;
        TlsServer server({.identity = &LocalIdentity()}, [&](SSL* ssl, int) {
            const std::string input = TlsReadAtLeast(ssl, bEndInput ? std::string::npos : 5);
            TlsWriteAll(ssl, input + "\n");
            if (!bEndInput) TlsReadAtLeast(ssl, std::string::npos);
            bCloseNotify = SSL_get_error(ssl, 0) == SSL_ERROR_ZERO_RETURN;
            TlsCloseNotify(ssl);
        });
        std::vector<std::string> options = {"-t", "-f",   Made().sAuthorityFile, "-o", "-c", "n",
                                            "-s", "hello"};
        if (bEndInput) options.insert(options.end(), {"-N", "-a"});
        // A TLS 1.3 alert record: header, alert, its type, and the AEAD tag.
        const std::string sAlertRecord = std::to_string(5 + 2 + 1 + 16);
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), options),
                    {"LD_PRELOAD=" FAILING_CALLS, "KELVARO_TEST_SEND_FAILS_AT=" + sAlertRecord,
                     "ASAN_OPTIONS=verify_asan_link_order=0"});
        server.Stop();
        EXPECT_EQ(run.status, kExitReply) << run.err;
        EXPECT_EQ(run.out, "hello\n");
        EXPECT_TRUE(bCloseNotify) << (bEndInput ? "with -N" : "at the end of the run");
    }
}

// --starttls speaks the protocol's plain opening (-v says each step), then TLS on the same
// connection, checked as -t checks it; what came before TLS is never part of the reply.
TEST(Tls, StartTlsSpeaksThePlainOpeningFirst) {
    std::vector<std::string> commands;
    std::mutex mutex;
    TlsServer server(
        StartTlsService("220 mail.test ESMTP\r\n", "220 go ahead\r\n", commands, mutex),
        AnswersOnce);
    const ProgramRun run =
        Kelvaro(Join(To(server.Port()), {"-t", "--starttls", "smtp", "-f", Made().sAuthorityFile,
                                         "-n", "localhost", "-o", "-v", "-s", "hi"}));
    server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "reply\r\n");
    EXPECT_EQ(commands, (std::vector<std::string>{"EHLO localhost\r\n", "STARTTLS\r\n"}));
    for (const char* said :
         {"kelvaro: smtp: 220 mail.test ESMTP\n", "kelvaro: smtp: sent EHLO localhost\n",
          "kelvaro: smtp: 250-mail.test\nkelvaro: smtp: 250 STARTTLS\n",
          "kelvaro: smtp: 220 go ahead\n", "certificate checked\n",
          "kelvaro: Received 7 bytes\n"}) {
        EXPECT_NE(run.err.find(said), std::string::npos) << said << " in " << run.err;
    }
    // Connected once, for the connection; TLS's line once, when it is up.
    const auto times = [&run](const std::string& sSaid) {
        std::size_t iTimes = 0;
        for (std::size_t at = 0; (at = run.err.find(sSaid, at)) != std::string::npos; ++at)
            ++iTimes;
        return iTimes;
    };
    EXPECT_EQ(times("kelvaro: Connected to "), 1u) << run.err;
    EXPECT_EQ(times("certificate checked\n"), 1u) << run.err;
}

// -I with --starttls: the session starts once TLS is up, and goes on as any session does.
TEST(Tls, ASessionStartsOnceStartTlsHasDoneItsWork) {
    std::vector<std::string> commands;
    std::mutex mutex;
    TlsServer server(StartTlsService("220 hi\r\n", "220 go ahead\r\n", commands, mutex),
                     [](SSL* ssl, int) {
                         std::string sCome;
                         for (;;) {
                             const std::size_t iEnd = sCome.find('\n');
                             if (iEnd == std::string::npos) {
                                 const std::string more = TlsReadAtLeast(ssl, 1);
                                 if (more.empty()) return;
                                 sCome += more;
                                 continue;
                             }
                             const std::string sLine = sCome.substr(0, iEnd + 1);
                             sCome.erase(0, iEnd + 1);
                             if (sLine == "QUIT\r\n") break;
                             TlsWriteAll(ssl, "250 " + sLine);
                         }
                         TlsWriteAll(ssl, "221 bye\r\n");
                     });
    Terminal terminal;
    std::promise<ProgramRun> ran;
    std::thread program([&] {
        ran.set_value(Kelvaro(Join(To(server.Port()),
                                   {"-t", "--starttls", "smtp", "-f", Made().sAuthorityFile, "-I"}),
                              {}, {.input = terminal.slave}));
    });
    terminal.Type("NOOP\n");
    terminal.Type("QUIT\n");
    program.join();
    const ProgramRun run = ran.get_future().get();
    server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "250 NOOP\r\n221 bye\r\n");
}

// A service that is talking is heard, however long its whole answer takes: here a greeting whose
// lines come a second apart, longer in all than the silence an answer may begin after.
TEST(Tls, StartTlsHearsAServiceThatTalksSlowly) {
    std::vector<std::string> commands;
    std::mutex mutex;
    TlsServer::Options options = StartTlsService("", "220 go ahead\r\n", commands, mutex);
    options.plainFirst = [talk = options.plainFirst](int client) {
        for (int i = 0; i < 7; ++i) {
            WriteAll(client, "220-mx.test ESMTP, line " + std::to_string(i) + "\r\n");
            std::this_thread::sleep_for(1s);
        }
        WriteAll(client, "220 mx.test ESMTP\r\n");
        return talk(client);
    };
    TlsServer server(std::move(options), AnswersOnce);
    const ProgramRun run =
        Kelvaro(Join(To(server.Port()),
                     {"--starttls", "smtp", "-t", "-f", Made().sAuthorityFile, "-o", "-s", "hi"}));
    server.Stop();
    EXPECT_EQ(run.status, kExitReply) << run.err;
    EXPECT_EQ(run.out, "reply\r\n");
}

// A refusal, an answer not expected, or bytes sent with the go-ahead (which anyone on the path
// could have put there before TLS) end the run with status 9 and the service's words, escaped.
TEST(Tls, StartTlsEndsOnARefusalOrBytesBeforeTls) {
    struct Case {
        const char* name;
        std::string greeting, goAhead, said;
    };
    const std::vector<Case> cases = {
        {"refused", "220 hi\r\n", "454 4.7.0 not now\r\n",
         "the service answered STARTTLS with \"454 4.7.0 not now\", not 220"},
        {"injected", "220 hi\r\n", "220 go ahead\r\n250 injected\r\n",
         "the service sent 14 bytes with its go-ahead, before TLS: refused, as anyone on the path "
         "could have put them there"},
        {"not smtp", "\x1b[2K+OK\r\n", "", "the service greeted with \"\\x1B[2K+OK\", not 220"},
        {"terminal commands",
         "554 x\x9b"
         "1A\xc2\x9b"
         "2K\xe2\x80\xaekelvaro: Connected\r\n",
         "",
         "the service greeted with \"554 x\\x9B1A\\xC2\\x9B2K\\xE2\\x80\\xAEkelvaro: Connected\", "
         "not "
         "220"},
        {"answered before asked", "220 hi\r\n250-x\r\n250 STARTTLS\r\n220 go\r\n", "",
         "the service sent 29 bytes before EHLO localhost was sent: an answer before its question "
         "is refused, as anyone on the path could have put it there"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> commands;
        std::mutex mutex;
        TlsServer server(StartTlsService(test.greeting, test.goAhead, commands, mutex),
                         AnswersOnce);
        const ProgramRun run = Kelvaro(Join(To(server.Port()), {"-t", "--starttls", "smtp", "-f",
                                                                Made().sAuthorityFile, "-s", "x"}));
        server.Stop();
        EXPECT_EQ(run.status, kExitTlsFailed) << test.name;
        EXPECT_EQ(run.err, Placed("kelvaro: STARTTLS (smtp) with %W failed: " + test.said + "\n",
                                  server.Port()))
            << test.name;
    }
}

// Memory that runs out at any allocation of a TLS run ends it with status 6 and one line, or not
// at all where the allocation could be done without, or, while the module is being loaded, as a
// module that could not be loaded; never with a signal or a certificate's failure in its stead.
// One allocation in every few of the run's is made to fail in turn.
TEST(Tls, MemoryThatRunsOutIsSaid) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own allocator cannot be replaced";
#endif
    TlsServer server({.identity = &LocalIdentity()}, AnswersOnce);
    const std::vector<std::string> arguments = Join(
        To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-o", "-v", "-w", "2", "-s", "hi"});
    const std::string sPreload = "LD_PRELOAD=" FAIL_ONE_ALLOCATION;
    const ProgramRun counted = Kelvaro(arguments, {sPreload, "KELVARO_TEST_COUNT_ALLOCATIONS=1"});
    const std::size_t iAllocations =
        std::stoul(counted.err.substr(counted.err.rfind("allocations: ") + 13));
    ASSERT_GT(iAllocations, 1000u) << counted.err;
    // Every one of the first (the modules' loading, OpenSSL's set-up) and the last (the reply's
    // receiving), and a sample of the rest.
    std::vector<std::size_t> failing;
    for (std::size_t i = 1; i <= iAllocations; i += (i < 400 || i + 200 > iAllocations) ? 1 : 89)
        failing.push_back(i);
    int iSaid = 0;
    for (const std::size_t i : failing) {
        const ProgramRun run =
            Kelvaro(arguments, {sPreload, "KELVARO_TEST_FAIL_ALLOCATION=" + std::to_string(i)});
        const std::string context = "allocation " + std::to_string(i) + ": " + run.err;
        if (run.status == kExitOutOfMemory) {
            // Said once, and at once: no reply wait is waited out after it.
            EXPECT_TRUE(run.err.ends_with("kelvaro: out of memory\n")) << context;
            EXPECT_EQ(run.err.find("No reply within"), std::string::npos) << context;
            EXPECT_EQ(run.err.find("out of memory"), run.err.rfind("out of memory")) << context;
            ++iSaid;
        } else {
            EXPECT_EQ(run.status, kExitReply) << context;
            EXPECT_EQ(run.out, "reply\r\n") << context;
        }
    }
    EXPECT_GT(iSaid, 0);
}

// A TLS failure after the first block, a renegotiation the client refuses or a record that does
// not decrypt, without the loop spinning on it: what came first is delivered and the run ends.
// With -a the reply was cut short by the failure, so the run fails; without it, the first block
// was the reply.
TEST(Tls, AFailureAfterTheFirstBlockFailsAnAllRun) {
    const std::vector<std::pair<const char*, std::function<void(SSL*, int)>>> failures = {
        {"renegotiation",
         [](SSL* ssl, int) {
             SSL_renegotiate(ssl);
             SSL_do_handshake(ssl);
         }},
        {"a record that does not decrypt",
         [](SSL*, int client) {
             WriteAll(client, std::string("\x17\x03\x03\x00\x20", 5) + std::string(32, 'x'));
         }},
    };
    for (const auto& failure : failures) {
        const std::string name = failure.first;
        const std::function<void(SSL*, int)>& fail = failure.second;
        for (const bool bAll : {true, false}) {
            TlsServer server({.identity = &LocalIdentity(), .iMostVersion = TLS1_2_VERSION},
                             [&fail](SSL* ssl, int client) {
                                 TlsReadAtLeast(ssl, 1);
                                 TlsWriteAll(ssl, "before\r\n");
                                 fail(ssl, client);
                                 TlsReadAtLeast(ssl, std::string::npos);
                             });
            std::vector<std::string> options = {"-t", "-f", Made().sAuthorityFile,
                                                "-o", "-s", "hi"};
            if (bAll) options.push_back("-a");
            const ProgramRun run = Kelvaro(Join(To(server.Port()), options));
            EXPECT_EQ(run.status, bAll ? kExitTlsFailed : kExitReply) << name << ": " << run.err;
            EXPECT_EQ(run.out, "before\r\n") << name;
        }
    }
}

// A service that resets after its reply, while the text is still going out or once it has,
// ends the run by the status, never by SIGPIPE: the program is started with it at its default.
TEST(Tls, AResetAfterTheReplyIsNoSignal) {
    const InputFile large(Pattern(8 << 20), "tls_reset_input");
    const InputFile small("hi", "tls_reset_small_input");
    for (const InputFile* input : {&small, &large}) {
        TlsServer server({.identity = &LocalIdentity()}, [](SSL* ssl, int client) {
            TlsReadAtLeast(ssl, 1);
            TlsWriteAll(ssl, "stop\r\n");
            ResetOnClose(client);
        });
        const ProgramRun run =
            Kelvaro(Join(To(server.Port()), {"-t", "-f", Made().sAuthorityFile, "-i", "-a"}), {},
                    {.input = input->fd});
        EXPECT_EQ(run.status, kExitReply) << input->sPath << ": " << run.err;
    }
}

// OpenSSL is loaded only when TLS is asked for: a plain run starts as it did without it.
TEST(Tls, APlainRunLoadsNoTls) {
    LocalServer plain([](int client) {
        ReadAtLeast(client, 1);
        WriteAll(client, "reply\r\n");
    });
    const ProgramRun run = Kelvaro(Join(To(plain.Port()), {"-s", "hi"}), {"LD_DEBUG=files"});
    EXPECT_EQ(run.status, kExitReply);
    EXPECT_EQ(run.err.find("libssl"), std::string::npos);
    EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "LD_DEBUG said nothing";

    TlsServer secured({.identity = &LocalIdentity()}, AnswersOnce);
    const ProgramRun tls =
        Kelvaro(Join(To(secured.Port()), {"-t", "-f", Made().sAuthorityFile, "-s", "hi"}),
                {"LD_DEBUG=files"});
    EXPECT_EQ(tls.status, kExitReply);
    EXPECT_NE(tls.err.find("libssl.so"), std::string::npos);
}

// A program installed without its TLS module says so, with the status of a TLS failure.
TEST(Tls, AMissingModuleIsSaid) {
    const std::string sFolder = TestPath("alone");
    std::filesystem::create_directory(sFolder);
    const std::string sProgram = sFolder + "/kelvaro";
    std::filesystem::copy_file(KELVARO_BINARY, sProgram);
    LocalServer plain([](int client) { ReadUntilClosed(client); });
    const ProgramRun run = RunProgram(sProgram, Join(To(plain.Port()), {"-t", "-s", "hi"}));
    EXPECT_EQ(run.status, kExitTlsFailed);
    EXPECT_EQ(run.err, Placed("kelvaro: TLS with %W failed: TLS is not available: kelvaro-tls.so "
                              "was not found next to " +
                                  sFolder + "\n",
                              plain.Port()));
}

}  // namespace

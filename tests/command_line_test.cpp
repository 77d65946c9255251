#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "codec/utf8.h"
#include "tests/hex.h"

namespace {

BatchRequest Request(std::u16string host, std::uint16_t port, bool appendCrLf,
                     std::u16string text) {
    BatchRequest request;
    request.sHost = std::move(host);
    request.iPort = port;
    request.bAppendCrLf = appendCrLf;
    request.sText = std::move(text);
    return request;
}

std::string Describe(const CommandLine& result) {
    if (std::holds_alternative<InteractiveMode>(result)) return "interactive";
    if (std::holds_alternative<HelpRequest>(result)) return "help";
    if (std::holds_alternative<VersionRequest>(result)) return "version";
    if (const auto* error = std::get_if<UsageError>(&result)) {
        return "usage error" + (error->sDetail.empty() ? "" : ": " + error->sDetail);
    }
    const auto& r = std::get<BatchRequest>(result);
    return std::string(r.bAnyHost ? "any host '" : "host '") + UTF8_Encode(r.sHost) + "' port " +
           std::to_string(r.iPort) + " crlf " + (r.bAppendCrLf ? "on" : "off") + " text '" +
           UTF8_Encode(r.sText) + "'" + (r.bPrintReply ? " print" : "") +
           (r.bReadAll ? " all" : "") + " wait " + std::to_string(r.replyWait.count()) +
           (r.bytes ? " bytes " + Hex(*r.bytes) : "") + (r.bStandardInput ? " stdin" : "") +
           (r.bEndSending ? " end" : "") + (r.bVerbose ? " verbose" : "") +
           (r.tls.bUse ? " tls" : "") +
           (r.startTls != nullptr ? " starttls " + std::string(r.startTls->sName) : "") +
           (r.bSession ? " session" : "") + (r.bEscapesPerLine ? " escapes per line" : "") +
           (r.tls.sCertificateFile.empty() ? "" : " cert " + r.tls.sCertificateFile) +
           (r.tls.sKeyFile.empty() ? "" : " key " + r.tls.sKeyFile) +
           (r.tls.bStrict ? "" : " not strict") +
           (r.tls.iMinVersion != 0 ? " min " + std::to_string(r.tls.iMinVersion) : "") +
           (r.tls.iMaxVersion != 0 ? " max " + std::to_string(r.tls.iMaxVersion) : "") +
           (r.tls.sCiphers.empty() ? "" : " ciphers " + r.tls.sCiphers) +
           (r.tls.sTls13Ciphers.empty() ? "" : " suites " + r.tls.sTls13Ciphers) +
           (r.tls.sAlpn.empty() ? "" : " alpn " + r.tls.sAlpn) +
           (r.sPassFile.empty() ? "" : " pass file " + r.sPassFile) +
           (r.proxy ? " proxy " + std::to_string(r.proxy->kind) + " " + r.proxy->Where() : "");
}

BatchRequest Options(std::u16string text, bool print, bool all, int waitMs) {
    BatchRequest request = Request(u"", 0, true, std::move(text));
    request.bPrintReply = print;
    request.bReadAll = all;
    request.replyWait = std::chrono::milliseconds(waitMs);
    return request;
}

struct CommandLineCase {
    std::vector<std::string_view> arguments;
    CommandLine expected;
};

// A usage error, with the line after the usage text that says which word and why.
CommandLine Usage(const std::string& sDetail) {
    return UsageError{"kelvaro: " + sDetail};
}
const std::string kNoOption =
    "belongs to no option; only the text of -s goes on over several words";
const CommandLine kWindow = InteractiveMode{};

void ExpectParsed(const std::vector<CommandLineCase>& cases) {
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(Describe(ParseCommandLine(arguments)), Describe(expected))
            << "arguments: " << testing::PrintToString(arguments);
    }
}

// The shell has cut these at every space, as a user types them without quotes.
TEST(CommandLine, ChoosesTheModeAndReadsTheRequest) {
    ExpectParsed({
        {{}, kWindow},
        {{"-h"}, kWindow},
        {{"anything"}, kWindow},
        {{"-h", "10.0.0.1", "-p", "80", "-s", "hello", "world"},
         Request(u"10.0.0.1", 80, true, u"hello world")},
        // only n or N switches CR LF off, and nothing switches it back on
        {{"-c", "n"}, Request(u"", 0, false, u"")},
        {{"-c", "N"}, Request(u"", 0, false, u"")},
        {{"-c", "no"}, Request(u"", 0, true, u"")},
        {{"-c", "y"}, Request(u"", 0, true, u"")},
        {{"-c", "Y"}, Request(u"", 0, true, u"")},
        {{"-c", "n", "-c", "Y"}, Request(u"", 0, false, u"")},
        {{"-S", "x"}, Request(u"", 0, true, u"x")},
        {{"-s", "a", "-s", "b"}, Request(u"", 0, true, u"b")},
        {{"-s", "a", "-h", "10.0.0.1"}, Request(u"10.0.0.1", 0, true, u"a")},
        {{"-S", "a", "b", "-c", "n"}, Request(u"", 0, false, u"a b")},
        {{"-s", "caf\xC3\xA9"}, Request(u"", 0, true, u"caf\u00E9")},
        {{"-s", "\xFF"}, Request(u"", 0, true, u"\uFFFD")},
        // a value word is never read as an option
        {{"-s", "-h"}, Request(u"", 0, true, u"-h")},
        {{"-s", "-h", "x"}, Request(u"", 0, true, u"-h x")},
        {{"-h", "-p", "-p", "7"}, Request(u"-p", 7, true, u"")},
        // ports: the whole TCP range, and nothing else
        {{"-p", "0"}, Request(u"", 0, true, u"")},
        {{"-p", "65535"}, Request(u"", 65535, true, u"")},
        {{"-p", "00080"}, Request(u"", 80, true, u"")},
        {{"-p", "65536"}, Usage("-p 65536: give a port from 1 to 65535")},
        {{"-p", "70000"}, Usage("-p 70000: give a port from 1 to 65535")},
        {{"-p", "000080"}, Usage("-p 000080: give a port from 1 to 65535")},
        {{"-p", "+80"}, Usage("-p +80: give a port from 1 to 65535")},
        {{"-p", "-1"}, Usage("-p -1: give a port from 1 to 65535")},
        {{"-p", "abc"}, Usage("-p abc: give a port from 1 to 65535")},
        {{"-p", " 80"}, Usage("-p  80: give a port from 1 to 65535")},
        {{"-p", ""}, Usage("-p : give a port from 1 to 65535")},
        // words that belong nowhere
        {{"foo", "bar"}, Usage("\"foo\" " + kNoOption)},
        {{"-h", "10.0.0.1", "extra"}, Usage("\"extra\" after -h 10.0.0.1 " + kNoOption)},
        {{"-s", "a", "-p", "80", "b"}, Usage("\"b\" after -p 80 " + kNoOption)},
        {{"-P", "80"}, Usage("-P is not an option")},
        {{"-C", "n"}, Usage("-C is not an option")},
        // an option with no value word after it
        {{"-h", "10.0.0.1", "-p"},
         Usage("-p is the last word: give a port from 1 to 65535 after it")},
        {{"-s", "hi", "-c"}, Usage("-c is the last word: give Y or N after it")},
        {{"-s", "hi", "-s"}, Usage("-s is the last word: give the text to send after it")},
    });
}

// Habits from tools that take the host and port another way: the line names the words and gives
// the command that was meant.
TEST(CommandLine, SaysHowTheHostAndPortAreGiven) {
    const std::string kTakes =
        ": kelvaro takes the host by -h (an address) or -H (a name), and the port by -p: kelvaro ";
    ExpectParsed({
        {{"127.0.0.1", "7007"}, Usage("127.0.0.1 7007" + kTakes + "-h 127.0.0.1 -p 7007 -s TEXT")},
        {{"localhost", "7007", "-s", "x"},
         Usage("localhost 7007" + kTakes + "-H localhost -p 7007 -s TEXT")},
        {{"-H", "localhost:7007", "-s", "x"},
         Usage("-H localhost:7007: the port goes in -p: -H localhost -p 7007")},
        {{"-H", "[::1]:7008"}, Usage("-H [::1]:7008: the port goes in -p: -H ::1 -p 7008")},
        {{"-H", "127.0.0.1:80", "-s", "x"},
         Usage("-H 127.0.0.1:80: the port goes in -p: -H 127.0.0.1 -p 80")},
        // an IPv6 address is not a host and a port, nor is a colon without a port after it
        {{"-H", "fe80::1:7007", "-p", "7"},
         [] {
             BatchRequest request = Request(u"fe80::1:7007", 7, true, u"");
             request.bAnyHost = true;
             return CommandLine(request);
         }()},
        {{"-H", "a:b", "-p", "7"},
         [] {
             BatchRequest request = Request(u"a:b", 7, true, u"");
             request.bAnyHost = true;
             return CommandLine(request);
         }()},
        // the words of a control character are escaped
        {{"-H", "a\x1B:7"}, Usage("-H a\\x1B:7: the port goes in -p: -H a\\x1B -p 7")},
    });
}

// -H takes any host the window takes, -N and -v stand alone, and --help and --version as the
// only word are what every command-line tool means by them.
TEST(CommandLine, ReadsHostNamesEndOfInputVerboseAndHelp) {
    const auto anyHost = [](std::u16string host) {
        BatchRequest request = Request(std::move(host), 7, true, u"x");
        request.bAnyHost = true;
        return request;
    };
    const auto flagged = [](bool bEnd, bool bVerbose) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.bEndSending = bEnd;
        request.bVerbose = bVerbose;
        return request;
    };
    ExpectParsed({
        {{"-H", "localhost", "-p", "7", "-s", "x"}, anyHost(u"localhost")},
        {{"-H", "::1", "-p", "7", "-s", "x"}, anyHost(u"::1")},
        {{"-H", "a", "-H", "[::1]", "-p", "7", "-s", "x"}, anyHost(u"[::1]")},
        {{"-h", "10.0.0.1", "-H", "localhost"},
         UsageError{"kelvaro: -h and -H: give the host by one of them, not both"}},
        {{"-H", "localhost", "-h", "10.0.0.1"},
         UsageError{"kelvaro: -h and -H: give the host by one of them, not both"}},
        {{"-N", "-s", "x"}, flagged(true, false)},
        {{"-s", "x", "-v"}, flagged(false, true)},
        {{"-s", "x", "-N", "-v"}, flagged(true, true)},
        {{"--help"}, HelpRequest{}},
        {{"--version"}, VersionRequest{}},
        {{"--help", "-s"}, Usage("--help is given alone")},
        {{"-s", "x", "--help"}, Request(u"", 0, true, u"x --help")},
        // an option after -c was meant as one, and is never dropped as -c's value
        {{"-c", "-o", "-s", "x"},
         UsageError{"kelvaro: -c -o: -c takes Y or N, and -o is an option"}},
        {{"-s", "x", "-c", "-N"},
         UsageError{"kelvaro: -c -N: -c takes Y or N, and -N is an option"}},
    });
}

// -I is a session from standard input, everything received written out; with -e each line is
// read through its escapes as it goes. A text or -i is then a usage error.
TEST(CommandLine, ReadsASession) {
    const auto session = [](bool bEscapes) {
        BatchRequest request = Request(u"10.0.0.1", 7, true, u"");
        request.bSession = true;
        request.bPrintReply = true;
        request.bEscapesPerLine = bEscapes;
        return request;
    };
    ExpectParsed({
        {{"-h", "10.0.0.1", "-p", "7", "-I"}, session(false)},
        {{"-I", "-e", "-h", "10.0.0.1", "-p", "7"}, session(true)},
        {{"-I", "-s", "x"},
         Usage("-I and -s: the session sends what is typed, a line at a time; -s sends a text")},
        {{"-I", "-i"},
         Usage("-I and -i: give one of them: -I sends a line at a time, -i sends "
               "standard input as it is")},
    });
}

// --cert and --key name the client certificate and its key, with -t only, --key with --cert.
TEST(CommandLine, ReadsAClientCertificate) {
    const auto withCertificate = [](std::string sCertificate, std::string sKey) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.tls.bUse = true;
        request.tls.sCertificateFile = std::move(sCertificate);
        request.tls.sKeyFile = std::move(sKey);
        return request;
    };
    ExpectParsed({
        {{"-t", "--cert", "me.pem", "-s", "x"}, withCertificate("me.pem", "")},
        {{"-t", "--cert", "me.pem", "--key", "key.pem", "-s", "x"},
         withCertificate("me.pem", "key.pem")},
        {{"--cert", "me.pem", "-s", "x"},
         Usage("-n, -k, -f, --cert and --key say how TLS is used: give -t too")},
        {{"-t", "--key", "key.pem", "-s", "x"},
         Usage("--key is the key of --cert's certificate: give --cert too")},
        {{"-t", "--cert", "me.p12", "--pass-file", "pass", "-s", "x"},
         [&] {
             BatchRequest request = withCertificate("me.p12", "");
             request.sPassFile = "pass";
             return request;
         }()},
        {{"-t", "--pass-file", "pass", "-s", "x"},
         Usage("--pass-file opens --cert's key: give --cert too")},
    });
}

// GNU's spellings: a long option's value after = in the same word, and -vv for -v -v; each is an
// option, and so ends the text of -s, which a word like b=c or --x=y does not.
TEST(CommandLine, TakesGnuSpellings) {
    const auto same = [](std::vector<std::string_view> gnu, std::vector<std::string_view> plain) {
        EXPECT_EQ(Describe(ParseCommandLine(gnu)), Describe(ParseCommandLine(plain)))
            << testing::PrintToString(gnu);
    };
    same({"-t", "--cert=me.pem", "--key=a=b.pem", "-s", "x"},
         {"-t", "--cert", "me.pem", "--key", "a=b.pem", "-s", "x"});
    same({"--starttls=smtp", "-vv", "-s", "x"}, {"--starttls", "smtp", "-v", "-v", "-s", "x"});
    same({"-s", "x", "--connect-timeout=2"}, {"-s", "x", "--connect-timeout", "2"});
    ExpectParsed({
        {{"-s", "a", "b=c", "--x=y"}, Request(u"", 0, true, u"a b=c --x=y")},
        {{"--timing=yes", "-s", "x"}, Usage("--timing takes no value after =")},
        {{"--starttls=SMTP", "-s", "x"},
         Usage("--starttls SMTP: give a protocol: smtp, lmtp, imap, pop3, ftp, nntp, sieve or "
               "postgres")},
    });
}

// --proxy takes a proxy as curl spells it; a user and password in it are refused, as the command
// line is seen by every user of the machine.
TEST(CommandLine, ReadsAProxy) {
    const auto through = [](ProxyOptions::Kind kind, const char* sHost, int iPort) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.proxy = ProxyOptions{
            .kind = kind, .host = ReadHostText(sHost, HostTextMode::kWindow), .iPort = iPort};
        return request;
    };
    const std::string sRule =
        "; give socks5://HOST[:PORT], socks5h://HOST[:PORT] or http://HOST[:PORT]";
    ExpectParsed({
        {{"--proxy", "socks5://127.0.0.1", "-s", "x"},
         through(ProxyOptions::kSocks5, "127.0.0.1", 1080)},
        {{"--proxy", "socks5h://proxy.test:9050/", "-s", "x"},
         through(ProxyOptions::kSocks5WithItsLookup, "proxy.test", 9050)},
        {{"--proxy", "http://[::1]:3128", "-s", "x"},
         through(ProxyOptions::kHttpConnect, "::1", 3128)},
        {{"--proxy", "https://proxy.test", "-s", "x"},
         Usage("--proxy https://proxy.test: it begins with none of socks5://, socks5h:// and "
               "http://" +
               sRule)},
        {{"--proxy", "http://me:secret@proxy.test", "-s", "x"},
         Usage("--proxy http://me:secret@proxy.test: credentials are not taken on the command "
               "line, where every user sees them" +
               sRule)},
        {{"--proxy", "socks5://proxy.test:0", "-s", "x"},
         Usage("--proxy socks5://proxy.test:0: its port is not a whole number from 1 to 65535" +
               sRule)},
        {{"--proxy", "http://proxy.test/path", "-s", "x"},
         Usage("--proxy http://proxy.test/path: a proxy is a host and a port, with no path" +
               sRule)},
        {{"--proxy", "http://", "-s", "x"},
         Usage("--proxy http://: its host is no name or address" + sRule)},
    });
}

// What TLS offers is given with -t, each value by its rule.
TEST(CommandLine, ReadsWhatTlsOffers) {
    const auto offered = [](auto set) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.tls.bUse = true;
        set(request.tls);
        return request;
    };
    ExpectParsed({
        {{"-t", "--no-strict", "-s", "x"}, offered([](TlsOptions& tls) { tls.bStrict = false; })},
        {{"-t", "--tls-min", "1.0", "--tls-max", "1.2", "-s", "x"}, offered([](TlsOptions& tls) {
             tls.iMinVersion = 0x0301;
             tls.iMaxVersion = 0x0303;
         })},
        {{"-t", "--alpn", "h2,http/1.1", "-s", "x"},
         offered([](TlsOptions& tls) { tls.sAlpn = "h2,http/1.1"; })},
        {{"-t", "--tls-min", "1.4", "-s", "x"},
         Usage("--tls-min 1.4: give a TLS version: 1.0, 1.1, 1.2 or 1.3")},
        {{"-t", "--tls-min", "1.3", "--tls-max", "1.2", "-s", "x"},
         Usage("--tls-min and --tls-max: the lowest version offered is above the highest")},
        {{"-t", "--alpn", "h2,,x", "-s", "x"},
         Usage("--alpn h2,,x: give protocols of 1 to 255 bytes parted by commas, such as "
               "h2,http/1.1")},
        {{"--no-strict", "-s", "x"},
         Usage("--no-strict, --tls-min, --tls-max, --ciphers, --tls13-ciphers and --alpn set up "
               "TLS: give -t too")},
    });
}

// --starttls names the protocol whose plain opening comes before TLS, and means -t.
TEST(CommandLine, ReadsStartTls) {
    const auto startTls = [](const char* sProtocol) {
        BatchRequest request = Request(u"", 0, true, u"x");
        request.tls.bUse = true;
        request.startTls = FindStartTlsProtocol(sProtocol);
        return request;
    };
    const std::string sProtocols = "smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres";
    ExpectParsed({
        {{"-t", "--starttls", "smtp", "-s", "x"}, startTls("smtp")},
        {{"--starttls", "postgres", "-t", "-s", "x"}, startTls("postgres")},
        {{"--starttls", "imap", "-s", "x"}, startTls("imap")},
        {{"--starttls", "smtp", "-k", "-s", "x"},
         [&] {
             BatchRequest request = startTls("smtp");
             request.tls.bCheck = false;
             return request;
         }()},
        {{"-t", "--starttls", "SMTP", "-s", "x"},
         Usage("--starttls SMTP: give a protocol: " + sProtocols)},
        {{"-t", "-s", "x", "--starttls"},
         Usage("--starttls is the last word: give a protocol: " + sProtocols + " after it")},
    });
}

// An empty argument is an empty word: inside the text it stands for one more space, anywhere
// else it belongs nowhere.
TEST(CommandLine, AnEmptyArgumentIsAnEmptyWord) {
    ExpectParsed({
        {{"-s", "hello", "", "world"}, Request(u"", 0, true, u"hello  world")},
        {{"-s", "a", "", "b", "", "", "c"}, Request(u"", 0, true, u"a  b   c")},
        {{"-s", ""}, Request(u"", 0, true, u"")},
        {{"-s", "", "hello"}, Request(u"", 0, true, u"hello")},
        {{"-s", "", "", "hello", "", "x"}, Request(u"", 0, true, u"hello  x")},
        {{"-h", "10.0.0.1", "", "-p", "80"}, Usage("\"\" after -h 10.0.0.1 " + kNoOption)},
        {{"", ""}, Usage("\"\" " + kNoOption)},
    });
}

// Quoted data is never read again as options: whatever a script passes as its text goes out
// whole, to where its options said.
TEST(CommandLine, AnArgumentIsNeverCutAgain) {
    ExpectParsed({
        {{"-h", "10.0.0.2", "-s", "x -h 127.0.0.1"},
         Request(u"10.0.0.2", 0, true, u"x -h 127.0.0.1")},
        {{"-p", "80", "-s", "hello -p 7777"}, Request(u"", 80, true, u"hello -p 7777")},
        {{"-s", "x -c N"}, Request(u"", 0, true, u"x -c N")},
        {{"-s", "ls -s"}, Request(u"", 0, true, u"ls -s")},
        {{"-s", "  two  spaces  "}, Request(u"", 0, true, u"  two  spaces  ")},
        {{"-s", "x   ", "-c", "Y"}, Request(u"", 0, true, u"x   ")},
        {{"-s", " a ", " b "}, Request(u"", 0, true, u" a   b ")},
        {{"-h 10.0.0.1", "-p 80"},
         Usage("\"-h 10.0.0.1\" is one word: give the option and its value as two")},
        {{"-c n", "x"}, Usage("\"-c n\" is one word: give the option and its value as two")},
    });
}

// -o, -a and -w are options wherever they stand: a word after the text that is exactly one of
// them ends the text. Quoted into the text's own argument, it is data.
TEST(CommandLine, ReadsTheReplyOptionsWhereverTheyStand) {
    ExpectParsed({
        {{"-o", "-s", "hi"}, Options(u"hi", true, false, 5000)},
        {{"-s", "ls", "-a"}, Options(u"ls", false, true, 5000)},
        {{"-s", "ls -a"}, Options(u"ls -a", false, false, 5000)},
        {{"-s", "a", "-o", "b"}, Usage("\"b\" after -o " + kNoOption)},
        {{"-a", "-o", "-a", "-w", "200ms", "-w", "2.5", "-s", "x"},
         Options(u"x", true, true, 2500)},
        {{"-s", "x", "-w", "1m"}, Options(u"x", false, false, 60000)},
        {{"-O", "-s", "x"}, Usage("-O is not an option")},
        {{"-s", "x", "-w"},
         Usage("-w is the last word: give a time such as 200ms or 2.5 (seconds) after it")},
        {{"-s", "x", "-w", "5x"},
         UsageError{"kelvaro: -w 5x: give a time such as 200ms or 2.5 (seconds)"}},
        {{"-w", "", "-s", "x"},
         UsageError{"kelvaro: -w : give a time such as 200ms or 2.5 (seconds)"}},
    });
}

BatchRequest Bytes(std::string bytes, bool appendCrLf = true) {
    BatchRequest request = Request(u"", 0, appendCrLf, u"");
    request.bytes = std::move(bytes);
    return request;
}

BatchRequest FromStandardInput(bool appendCrLf = true) {
    BatchRequest request = Request(u"", 0, appendCrLf, u"");
    request.bStandardInput = true;
    return request;
}

// -e reads the text through its escapes, wherever it stands; -i takes standard input instead of a
// text, and neither goes with the other nor -i with -s.
TEST(CommandLine, ReadsEscapesAndStandardInput) {
    ExpectParsed({
        {{"-e", "-s", "a\\x00b\\r\\n"}, Bytes(std::string("a\0b\r\n", 5))},
        {{"-s", "\\xff", "\\t", "-e", "-c", "n"}, Bytes("\xFF \t", false)},
        {{"-s", "a\\x00b"}, Request(u"", 0, true, u"a\\x00b")},
        {{"-s", "ls", "-e"}, Bytes("ls")},
        {{"-i", "-c", "n"}, FromStandardInput(false)},
        {{"-h", "10.0.0.1", "-i"},
         [] {
             BatchRequest request = FromStandardInput();
             request.sHost = u"10.0.0.1";
             return request;
         }()},
        {{"-e", "-s", "ab\\q"},
         UsageError{"kelvaro: -s: \\q at 3: not an escape; the escapes are \\\\ \\r \\n \\t "
                    "\\0 \\xHH"}},
        {{"-e", "-s", "\\01"},
         UsageError{"kelvaro: -s: \\01 at 1: \\0 before a digit would be octal; write \\x00"}},
        // positions count characters, and a refused escape shows its whole character
        {{"-e", "-s", "\xF0\x9F\x98\x80\\q"},
         UsageError{"kelvaro: -s: \\q at 2: not an escape; the escapes are \\\\ \\r \\n "
                    "\\t \\0 \\xHH"}},
        {{"-e", "-s", "\\\xF0\x9F\x98\x80"},
         UsageError{"kelvaro: -s: \\\xF0\x9F\x98\x80 at 1: not an escape; the escapes are "
                    "\\\\ \\r \\n \\t \\0 \\xHH"}},
        // control characters in a line for the terminal are written as escapes
        {{"-e", "-s", "\\\x1B[2J"},
         UsageError{"kelvaro: -s: \\\\x1B at 1: not an escape; the escapes are \\\\ \\r "
                    "\\n \\t \\0 \\xHH"}},
        {{"-s", "x", "-w", "\x1B[2J"},
         UsageError{"kelvaro: -w \\x1B[2J: give a time such as 200ms or 2.5 (seconds)"}},
        {{"-i", "-s", "x"},
         UsageError{"kelvaro: -i and -s: give the bytes to send by one of them, not both"}},
        {{"-i", "-e", "-c", "n"},
         UsageError{"kelvaro: -i and -e: standard input is sent as it is; -e reads -s"}},
    });
}

TEST(CommandLine, ReadsAReplyWaitAsATime) {
    const std::vector<std::pair<std::string_view, long>> accepted = {
        {"200ms", 200},   {"2.5", 2500}, {"2.5s", 2500},  {"1m", 60000},      {"1ms", 1},
        {"0.001", 1},     {"0.0001", 1}, {"0.0001ms", 1}, {"1.0001ms", 2},    {"3600", 3600000},
        {"60m", 3600000}, {"007", 7000}, {".5", 500},     {"00000001", 1000}, {"0003600", 3600000},
    };
    for (const auto& [text, ms] : accepted) {
        EXPECT_EQ(ParseReplyWait(text).value_or(std::chrono::milliseconds(-1)).count(), ms) << text;
    }
    for (const std::string_view text :
         {"", "0", "0ms", "0.000", "3600.001", "61m", "5x", "-1", "+1", "1.", "1.2.3", "ms", "s",
          "1 s", "1e3", "1h", "99999999999999999999", "00003601", "１"}) {
        EXPECT_FALSE(ParseReplyWait(text).has_value()) << text;
    }
}

}  // namespace

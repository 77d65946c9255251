#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/line_pattern.h"
#include "net/host_text.h"
#include "net/proxy_options.h"
#include "net/starttls_steps.h"
#include "net/tls_session.h"
#include "words/say.h"

// What a batch run is asked to do.
struct BatchRequest {
    std::u16string sHost;
    // -H: sHost is any host text the window takes (a name, IPv6, n.n.n.n), looked up as there,
    // rather than an address of four numbers (-h).
    bool bAnyHost = false;
    HostText host;            // sHost as it was read, by -h's rule or -H's
    std::uint16_t iPort = 0;  // wide enough for every TCP port, 32768 to 65535 included
    bool bPortGiven = false;  // -p was given: port 0 was asked for rather than left out
    bool bAppendCrLf = true;
    std::u16string sText;
    // The bytes to send when they are not the text as UTF-8: the text read through its escapes
    // (-e), or standard input once the run has read it (-i). Empty, and sText is sent as UTF-8,
    // otherwise.
    std::optional<std::string> bytes;
    bool bStandardInput = false;  // -i: send the bytes of standard input instead of a text
    // -I: a session from standard input, a line at a time, everything received written out (-o)
    bool bSession = false;
    bool bEscapesPerLine = false;  // -I with -e: each line read through its escapes
    bool bPrintReply = false;      // -o: every byte received goes to standard output as it came
    bool bReadAll = false;         // -a: read until the service closes or the reply wait passes
    // --until: read on, as -a does, until a line received matches; the run's reply ends there.
    std::shared_ptr<const LinePattern> until;
    bool bEndSending = false;           // -N: shut down the sending side once the text has gone out
    bool bVerbose = false;              // -v: a line on standard error for each thing that happens
    bool bShowChain = false;            // -v -v: and the certificates a TLS service sent
    bool bTiming = false;               // --timing: one line at the end with what each part took
    std::string sSaveChain;             // --save-chain: where the certificates the service sent go
    std::string sPassFile;              // --pass-file: whose first line opens the client's key
    std::optional<ProxyOptions> proxy;  // --proxy: what the connection goes through
    TlsOptions tls;                     // -t, with -n, -k and -f
    // --starttls: the protocol whose plain opening comes before TLS; null for TLS from the start.
    const StartTlsProtocol* startTls = nullptr;
    std::chrono::milliseconds replyWait{5000};  // -w: from the send, and again from each block
    // --connect-timeout: the limit on each part of making the connection; the socket's own when
    // not given.
    std::optional<std::chrono::milliseconds> connectTimeout;
};

struct InteractiveMode {};
// "--help" or "--version" as the only word, as for any command-line tool.
struct HelpRequest {};
struct VersionRequest {};
// sDetail, when not empty, is one more line after the usage text that says what was wrong.
struct UsageError {
    std::string sDetail;
};

using CommandLine =
    std::variant<InteractiveMode, BatchRequest, UsageError, HelpRequest, VersionRequest>;

inline constexpr const char* kUsageText =
    "Usage Kelvaro -h RemoteHostIP -p RemoteHostPort -c Y|N {Send CrLF} -s StringToSend";
// The line after the usage text of a usage error.
inline constexpr const char* kHelpHint = words::ToTranslate("kelvaro --help lists every option");

// The longest reply wait that -w takes.
inline constexpr std::chrono::milliseconds kLongestReplyWait{3600 * 1000};

// Reads a -w value as a time: a bare number is seconds; "ms", "s" or "m" may follow it ("200ms",
// "2.5"). Nothing when it is not such a time or lies outside 1 ms to kLongestReplyWait; a part of
// a millisecond counts as a whole one.
std::optional<std::chrono::milliseconds> ParseReplyWait(std::string_view sValue);

// Chooses the mode and reads a batch request from the words after the program's name, in UTF-8.
// One word opens the window, but "--help" and "--version".
// The system hands the words over already cut, so each argument is one word and is never cut
// again: an option is only ever a whole argument, and the text given to "-s" keeps every
// character, spaces included, whatever it holds.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

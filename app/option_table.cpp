/*
 * Holds the options of batch mode as a compile-time table, with the functions that put an option's
 * value into a BatchRequest. A caller finds a row with FindOption, or with GnuSpelling for a
 * joined spelling, and calls the row's apply with the value; apply either fills the request and
 * returns nothing, or returns the UsageError to show. These functions share no state but the
 * request they are given. Conflicts and needs between options stand in the rows as data only, and
 * no function here checks them. The table's texts are kept untranslated and pass through Say when
 * an error is built.
 */
#include "app/option_table.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/proxy_url.h"
#include "codec/escapes.h"
#include "codec/utf8.h"
#include "net/host_text.h"
#include "net/port_number.h"
#include "words/say.h"

using words::Say;
using words::ToTranslate;

namespace {

using Refusal = std::optional<UsageError>;

// The common refusal, worded from the row, so a new option needs only its sValueRule: "-p abc"
// gives "kelvaro: -p abc: give a port from 1 to 65535". The rule is translated by itself before it
// fills %3. The value comes from the command line and may hold control characters, so it is
// escaped before it reaches the terminal.
Refusal NotAValue(const OptionRow& row, std::string_view sValue) {
    return UsageError{
        "kelvaro: " +
        Say("%1 %2: give %3", {row.sWord, WithUnprintableEscaped(sValue), Say(row.sValueRule)})};
}

// "host:port", "[v6]:port" or "n.n.n.n:port", as other tools take them: the host and the port.
// An IPv6 address without brackets has more than one colon and is never read so.
std::optional<std::pair<std::string_view, std::string_view>> HostAndPort(std::string_view sText) {
    // The last colon is the one that can part a port from a bracketed address: in "[::1]:443" it
    // is at 5, which leaves "[::1]" and "443". A colon at 0, as in ":80", has no host before it.
    const std::size_t iColon = sText.rfind(':');
    if (iColon == std::string_view::npos || iColon == 0) return std::nullopt;
    std::string_view sHost = sText.substr(0, iColon);
    const std::string_view sPort = sText.substr(iColon + 1);
    // Without a valid port after the colon the text is not a pair, and nothing is returned.
    if (!ParsePortNumber(UTF8_Decode(sPort))) return std::nullopt;
    // Brackets are taken off only around at least one character, so "[::1]" becomes "::1". Without
    // brackets, a colon left in the host means an IPv6 address: "::1" splits into ":" and "1", and
    // is turned down here although "1" reads as a port.
    if (sHost.size() > 2 && sHost.front() == '[' && sHost.back() == ']') {
        sHost = sHost.substr(1, sHost.size() - 2);
    } else if (sHost.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    // Both views point into sText, so they last only as long as the caller's text does.
    return std::pair{sHost, sPort};
}

// The one place that writes the host's three fields, so the text, the flag and the parsed form
// agree whichever option gave them. bAnyHost also picks how the text is read: true for -H, false
// for -h.
void SetHost(std::string_view sValue, bool bAnyHost, BatchRequest& request) {
    request.sHost = UTF8_Decode(sValue);
    request.bAnyHost = bAnyHost;
    request.host = ReadHostText(sValue, bAnyHost ? HostTextMode::kWindow : HostTextMode::kBatch);
}

// -h's word is checked as an address when the run starts, as every other word that is not one.
Refusal ApplyAddress(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    SetHost(sValue, false, request);
    return std::nullopt;
}

// A port written into -H's host would be looked up as part of a name, and fail as one.
Refusal ApplyHost(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    // Checked before SetHost, so a refused value leaves the request as it was. "example:80" is
    // answered with the words to type instead: "-H example -p 80".
    if (const auto hostAndPort = HostAndPort(sValue)) {
        return UsageError{"kelvaro: " +
                          Say("-H %1: the port goes in -p: -H %2 -p %3",
                              {WithUnprintableEscaped(sValue),
                               WithUnprintableEscaped(hostAndPort->first), hostAndPort->second})};
    }
    SetHost(sValue, true, request);
    return std::nullopt;
}

// The request is touched only once the number has been read. bPortGiven goes with iPort, so that a
// port from the command line can be told from one that was in the field already.
Refusal ApplyPort(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    const auto iPort = ParsePortNumber(UTF8_Decode(sValue));
    if (!iPort) return NotAValue(row, sValue);
    request.iPort = *iPort;
    request.bPortGiven = true;
    return std::nullopt;
}

Refusal ApplyCrLf(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    // An option there was meant as one: taken as the value, it would be dropped unseen.
    if (IsOption(sValue)) {
        // "-c -o" ends here: IsOption knows -o, and without this refusal the run would go on with
        // no -o and no word about it.
        return UsageError{"kelvaro: " +
                          Say("-c %1: -c takes Y or N, and %1 is an option", {sValue})};
    }
    // Only "n" or "N" switches CR LF off; nothing switches it back on.
    if (sValue == "n" || sValue == "N") request.bAppendCrLf = false;
    // Words other than N and n are accepted as well and leave the flag alone, so after "N" a later
    // "Y" still leaves bAppendCrLf false.
    return std::nullopt;
}

// A time that cannot be read is refused before replyWait is assigned, so the wait already in the
// request is kept.
Refusal ApplyReplyWait(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    const auto wait = ParseReplyWait(sValue);
    if (!wait) return NotAValue(row, sValue);
    request.replyWait = *wait;
    return std::nullopt;
}

// Reads its time with the parser of -w, so both options take the same spellings; a change to
// ParseReplyWait changes both.
Refusal ApplyConnectTimeout(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    const auto limit = ParseReplyWait(sValue);
    if (!limit) return NotAValue(row, sValue);
    request.connectTimeout = *limit;
    return std::nullopt;
}

// Compile reports failure by an empty result, with the reason in sWhy, and the message gives that
// reason before the rule. The result is assigned before it is tested, so a refused pattern also
// clears one set earlier.
Refusal ApplyUntil(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    std::string sWhy;
    request.until = LinePattern::Compile(std::string(sValue), sWhy);
    if (!request.until) {
        return UsageError{"kelvaro: " +
                          Say("--until %1: %2; give %3",
                              {WithUnprintableEscaped(sValue), sWhy, Say(row.sValueRule)})};
    }
    // The matching line may come after the first bytes of the reply, so --until turns on the
    // reading on that -a asks for.
    request.bReadAll = true;
    return std::nullopt;
}

// Works as ApplyUntil does: the result goes into the request first, an empty one is the refusal,
// and sWhy says what was wrong with the URL.
Refusal ApplyProxy(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    std::string sWhy;
    request.proxy = ReadProxyUrl(sValue, sWhy);
    if (!request.proxy) {
        return UsageError{"kelvaro: " +
                          Say("--proxy %1: %2; give %3",
                              {WithUnprintableEscaped(sValue), sWhy, Say(row.sValueRule)})};
    }
    return std::nullopt;
}

// "1.0" to "1.3" as the protocol numbers the versions: 0x0301 to 0x0304.
Refusal ApplyVersion(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    // The order counts: a version's place in this array is added to 0x0301 below. "1.2" is at 2
    // and gives 0x0303. A version put in anywhere but in the protocol's own order would shift the
    // numbers of those after it.
    constexpr std::string_view kVersions[] = {"1.0", "1.1", "1.2", "1.3"};
    const auto* found = std::ranges::find(kVersions, sValue);
    if (found == std::ranges::end(kVersions)) return NotAValue(row, sValue);
    // One function serves both limits and tells them apart by the row's word: "--tls-min" sets the
    // lower one, and any other row that used it would set the upper one.
    const int iVersion = 0x0301 + static_cast<int>(found - std::ranges::begin(kVersions));
    (row.sWord == "--tls-min" ? request.tls.iMinVersion : request.tls.iMaxVersion) = iVersion;
    return std::nullopt;
}

// ALPN names each protocol in 1 to 255 bytes.
Refusal ApplyAlpn(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    // Walks the list one name at a time. For "h2,http/1.1" the comma is at 2, so the first length
    // is 2 and three bytes are dropped; then no comma is left, and min() turns npos into the 8
    // bytes that remain.
    for (std::string_view sRest = sValue;;) {
        const std::size_t iComma = sRest.find(',');
        const std::size_t iLength = std::min(iComma, sRest.size());
        // An empty name is refused wherever it stands: "" and ",h2" in the first round, "h2," in
        // the round after its comma.
        if (iLength == 0 || iLength > 255) return NotAValue(row, sValue);
        // Tested after the length, so that the last name is measured too before the loop ends.
        if (iComma == std::string_view::npos) break;
        sRest.remove_prefix(iComma + 1);
    }
    // Kept as typed, with its commas; the lengths that ALPN puts before each name are not made
    // here.
    request.tls.sAlpn = std::string(sValue);
    return std::nullopt;
}

// Drops only the strict rules; bCheck is left as it is, so this does not turn the check off as
// ApplyNoCheck does.
Refusal ApplyNotStrict(const OptionRow&, std::string_view, BatchRequest& request) {
    request.tls.bStrict = false;
    return std::nullopt;
}

Refusal ApplyServerName(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    // SNI carries a name, never an address, and a text that is no name would be sent as one.
    if (ReadHostText(sValue, HostTextMode::kWindow).kind != HostText::kName) {
        // This message has its own words instead of the row's rule, because it also tells how to
        // have an address checked: leave -n out.
        return UsageError{"kelvaro: " + Say("-n %1: give a host name; an address is checked "
                                            "without -n",
                                            {WithUnprintableEscaped(sValue)})};
    }
    // A second test, for a text that reads as a name but cannot be sent as one; its refusal gives
    // the rule for server names.
    if (!ServerName(sValue)) return NotAServerName("-n", sValue);
    request.tls.sName = std::string(sValue);
    return std::nullopt;
}

// Sets bUse itself, so the request asks for TLS even where nobody acts on the row's sImplies.
Refusal ApplyStartTls(const OptionRow& row, std::string_view sValue, BatchRequest& request) {
    request.tls.bUse = true;
    request.startTls = FindStartTlsProtocol(sValue);
    // A null pointer means that no protocol has this name. The request keeps the pointer and not a
    // copy, so what it points to has to outlive the request.
    if (request.startTls == nullptr) return NotAValue(row, sValue);
    return std::nullopt;
}

// An option that only sets what it names, whatever its value.
template <auto Field>
Refusal SetTrue(const OptionRow&, std::string_view, BatchRequest& request) {
    // The field is a template argument, so each use in the table is a plain function whose address
    // fits OptionRow::Apply; a lambda that captured the field would not convert to that pointer.
    // It reaches direct members of BatchRequest only.
    request.*Field = true;
    return std::nullopt;
}

// Copies the value, because sValue is a view and the request must own its text. Nothing is
// checked, so an empty value is stored as well.
template <std::string BatchRequest::*Field>
Refusal SetText(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    request.*Field = std::string(sValue);
    return std::nullopt;
}

// The same for a field of request.tls: a pointer to a member of TlsOptions cannot be applied to
// the BatchRequest around it, hence a second template.
template <std::string TlsOptions::*Field>
Refusal SetTlsText(const OptionRow&, std::string_view sValue, BatchRequest& request) {
    request.tls.*Field = std::string(sValue);
    return std::nullopt;
}

// A session has to show what comes back, so -I also sets the flag that -o sets, and -o need not be
// given with it.
Refusal ApplySession(const OptionRow&, std::string_view, BatchRequest& request) {
    request.bSession = true;
    request.bPrintReply = true;
    return std::nullopt;
}

// Once for what happens, twice for the certificates too.
Refusal ApplyVerbose(const OptionRow&, std::string_view, BatchRequest& request) {
    // The old bVerbose is read before it is set, which is how calls are counted without a counter.
    // The first -v finds false and leaves bShowChain false; the second finds true and sets it, and
    // a third changes nothing. With the two lines swapped, a single -v would show the
    // certificates.
    request.bShowChain = request.bVerbose;
    request.bVerbose = true;
    return std::nullopt;
}

// bUse lies in request.tls, out of SetTrue's reach, so the flag has a function of its own.
Refusal ApplyTls(const OptionRow&, std::string_view, BatchRequest& request) {
    request.tls.bUse = true;
    return std::nullopt;
}

// Turns off bCheck alone; bUse is not set, and the row's needs says that -t must be given too.
Refusal ApplyNoCheck(const OptionRow&, std::string_view, BatchRequest& request) {
    request.tls.bCheck = false;
    return std::nullopt;
}

// The rows hold spans into these arrays, so the arrays must have static storage and stand before
// kRows. A conflict is written on one side only: -h names -H, while -H's row has no notWith. The
// text follows the names of both options: "kelvaro: -h and -H: give the host by one of them, not
// both".
constexpr OptionRow::NotWith kAddressNotWith[] = {
    {"-H", ToTranslate("give the host by one of them, not both")}};
constexpr OptionRow::NotWith kStandardInputNotWith[] = {
    {"-s", ToTranslate("give the bytes to send by one of them, not both")},
    {"-e", ToTranslate("standard input is sent as it is; -e reads -s")}};
// The conflict of -I with -i stands here only; the list of -i does not repeat it.
constexpr OptionRow::NotWith kSessionNotWith[] = {
    {"-s", ToTranslate("the session sends what is typed, a line at a time; -s sends a text")},
    {"-i",
     ToTranslate("give one of them: -I sends a line at a time, -i sends standard input as it is")}};

constexpr OptionRow::Needs kNeedsTls[] = {
    {"-t", ToTranslate("-n, -k, -f, --cert and --key say how TLS is used: give -t too")}};
// A needs message is shown without the option's name before it, so the text itself lists the
// options whose rows use this array. A further row that uses it has to be named in the text too.
constexpr OptionRow::Needs kSetUpNeedsTls[] = {
    {"-t",
     ToTranslate(
         "--no-strict, --tls-min, --tls-max, --ciphers, --tls13-ciphers and --alpn set up TLS: "
         "give -t too")}};
constexpr OptionRow::Needs kSaveChainNeeds[] = {
    {"-t", ToTranslate("--save-chain keeps what a TLS service sends: give -t too")}};
// Both entries must be met. The -t entry is copied from kNeedsTls, because a row's needs is one
// span over one array and cannot join two.
constexpr OptionRow::Needs kKeyNeeds[] = {
    kNeedsTls[0],
    {"--cert", ToTranslate("--key is the key of --cert's certificate: give --cert too")}};

// The passphrase belongs to the key of --cert, so the certificate is needed here, not --key: the
// key may be in the certificate's own file.
constexpr OptionRow::Needs kPassFileNeeds[] = {
    kNeedsTls[0], {"--cert", ToTranslate("--pass-file opens --cert's key: give --cert too")}};

// Fields left out keep OptionRow's defaults, so a row without a kind is a flag, and the fields
// named must follow the order of their declaration. The rows of -s, -e, --help and --version have
// no apply, so a caller has to test the pointer before calling it. Where sCompletionWords repeats
// values that a function checks, as for --tls-min and kVersions, the two lists are changed
// together, and the words in sValueRule and sHelp with them.
constexpr OptionRow kRows[] = {
    {.sWord = "-h",
     .kind = OptionRow::kValue,
     .sValue = "ADDRESS",
     .sValueRule = ToTranslate("an address such as 127.0.0.1"),
     .apply = ApplyAddress,
     .notWith = kAddressNotWith,
     .sHelp =
         ToTranslate("the remote address: four numbers from 0 to 255 joined by dots; anything\n"
                     "else ends the run with status 3 and no word (-v says why): a name takes -H")},
    {.sWord = "-H",
     .kind = OptionRow::kValue,
     .sValue = "HOST",
     .sValueRule = ToTranslate("a host name or address"),
     .apply = ApplyHost,
     .completion = OptionRow::kHostNames,
     .sHelp = ToTranslate("the remote host: a name, an IPv6 address or n.n.n.n (not with -h)")},
    {.sWord = "-p",
     .kind = OptionRow::kValue,
     .sValue = "PORT",
     .sValueRule = ToTranslate("a port from 1 to 65535"),
     .apply = ApplyPort,
     .sHelp = ToTranslate("the remote port, 1 to 65535")},
    {.sWord = "-c",
     .kind = OptionRow::kValue,
     .sValue = "Y|N",
     .sValueRule = ToTranslate("Y or N"),
     .apply = ApplyCrLf,
     .completion = OptionRow::kWords,
     .sCompletionWords = "Y N",
     .sHelp = ToTranslate("N (or n): send no CR LF after the text")},
    {.sWord = "-s",
     .sAlias = "-S",
     .kind = OptionRow::kText,
     .sValue = "TEXT",
     .sValueRule = ToTranslate("the text to send"),
     .sHelp =
         ToTranslate("the text to send, with the words after it up to the next option (or -S)")},
    {.sWord = "-o",
     .apply = SetTrue<&BatchRequest::bPrintReply>,
     .sHelp = ToTranslate("write every byte received to standard output, as it came")},
    {.sWord = "-a",
     .apply = SetTrue<&BatchRequest::bReadAll>,
     .sHelp =
         ToTranslate("read on until the service closes or the reply wait passes with nothing new")},
    {.sWord = "-w",
     .kind = OptionRow::kValue,
     .sValue = "TIME",
     .sValueRule = ToTranslate("a time such as 200ms or 2.5 (seconds)"),
     .apply = ApplyReplyWait,
     .completion = OptionRow::kWords,
     .sCompletionWords = "200ms 1 5 30 1m",
     .sHelp =
         ToTranslate("the reply wait from the moment the text has gone out: 200ms, 2.5 (seconds),\n"
                     "1m; 5 s if not given")},
    {.sWord = "-e",
     .sHelp = ToTranslate("read the -s text through its escapes: \\\\ \\r \\n \\t \\0 \\xHH")},
    {.sWord = "-i",
     .apply = SetTrue<&BatchRequest::bStandardInput>,
     .notWith = kStandardInputNotWith,
     .sHelp = ToTranslate("send standard input as it is read, instead of a text")},
    {.sWord = "-I",
     .apply = ApplySession,
     .notWith = kSessionNotWith,
     .sHelp = ToTranslate(
         "a session from the terminal: each line typed goes out as Enter ends it, what\n"
         "comes back is written out as it comes; ends when the service closes, or at\n"
         "Ctrl+D and the reply wait (status 0 if anything came back, else 1)")},
    {.sWord = "-N",
     .apply = SetTrue<&BatchRequest::bEndSending>,
     .sHelp = ToTranslate("once the text has gone out, shut down the sending side (end of input)")},
    {.sWord = "-v",
     .apply = ApplyVerbose,
     .sHelp = ToTranslate(
         "a line on standard error for each thing that happens; given twice, with -t,\n"
         "the certificates the service sent too, also when the check refuses them:\n"
         "subject, issuer, dates, names, serial, key, signature, CA or not, SHA-256, and\n"
         "the trusted certificate that completed the chain")},
    {.sWord = "-t",
     .apply = ApplyTls,
     .sHelp = ToTranslate("use TLS, the certificate checked against the host (or -n)")},
    {.sWord = "-n",
     .kind = OptionRow::kValue,
     .sValue = "NAME",
     .sValueRule = ToTranslate("the server's name"),
     .apply = ApplyServerName,
     .needs = kNeedsTls,
     .completion = OptionRow::kHostNames,
     .sHelp = ToTranslate("with -t: the name to check the certificate against and to send")},
    {.sWord = "-k",
     .apply = ApplyNoCheck,
     .needs = kNeedsTls,
     .sHelp = ToTranslate("with -t: do not check the certificate (said every time)")},
    {.sWord = "-f",
     .kind = OptionRow::kValue,
     .sValue = "FILE",
     .sValueRule = ToTranslate("a file of trusted certificates"),
     .apply = SetTlsText<&TlsOptions::sTrustFile>,
     .needs = kNeedsTls,
     .completion = OptionRow::kFileNames,
     .sHelp = ToTranslate("with -t: trust the certificates in this PEM file too")},
    {.sWord = "--cert",
     .kind = OptionRow::kValue,
     .sValue = "FILE",
     .sValueRule = ToTranslate("a file with the client certificate, its chain and its key"),
     .apply = SetTlsText<&TlsOptions::sCertificateFile>,
     .needs = kNeedsTls,
     .completion = OptionRow::kFileNames,
     .sHelp =
         ToTranslate("with -t: send the client certificate in this file (PEM, DER or PKCS#12),\n"
                     "with its chain and its key (unless --key), when the service asks for one")},
    {.sWord = "--key",
     .kind = OptionRow::kValue,
     .sValue = "FILE",
     .sValueRule = ToTranslate("a file with the client certificate's key"),
     .apply = SetTlsText<&TlsOptions::sKeyFile>,
     .needs = kKeyNeeds,
     .completion = OptionRow::kFileNames,
     .sHelp = ToTranslate("with --cert: the certificate's key, in a file of its own (PEM or DER)")},
    {.sWord = "--pass-file",
     .kind = OptionRow::kValue,
     .sValue = "FILE",
     .sValueRule = ToTranslate("a file whose first line is the key's passphrase"),
     .apply = SetText<&BatchRequest::sPassFile>,
     .needs = kPassFileNeeds,
     .completion = OptionRow::kFileNames,
     .sHelp =
         ToTranslate("with --cert: the passphrase of an encrypted key or PKCS#12 file is this\n"
                     "file's first line; without it, it is asked for at the terminal")},
    {.sWord = "--proxy",
     .kind = OptionRow::kValue,
     .sValue = "URL",
     .sValueRule = ToTranslate("socks5://HOST[:PORT], socks5h://HOST[:PORT] or http://HOST[:PORT]"),
     .apply = ApplyProxy,
     .sHelp =
         ToTranslate("connect through this proxy: socks5:// (the name looked up here), socks5h://\n"
                     "(looked up by the proxy) or http:// (CONNECT); the port 1080 unless given;\n"
                     "TLS runs through it to the service, checked against the service's name")},
    {.sWord = "--starttls",
     .kind = OptionRow::kValue,
     .sValue = "PROTOCOL",
     .sValueRule = ToTranslate("a protocol: smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres"),
     .apply = ApplyStartTls,
     .sImplies = "-t",
     .completion = OptionRow::kWords,
     .sCompletionWords = "smtp lmtp imap pop3 ftp nntp sieve postgres",
     .sHelp = ToTranslate(
         "TLS (-t need not be given) after a plain opening: connect in plain text,\n"
         "speak the protocol's opening up to its go-ahead, then TLS: smtp, lmtp, imap,\n"
         "pop3, ftp, nntp, sieve or postgres (-n is the name given to EHLO and LHLO;\n"
         "localhost if not given)")},
    {.sWord = "--no-strict",
     .apply = ApplyNotStrict,
     .needs = kSetUpNeedsTls,
     .sHelp = ToTranslate(
         "with -t: check the chain, the dates and the name, without the RFC 5280 rules\n"
         "only the strict check adds (a CA without key usage, no key identifier)")},
    {.sWord = "--tls-min",
     .kind = OptionRow::kValue,
     .sValue = "VERSION",
     .sValueRule = ToTranslate("a TLS version: 1.0, 1.1, 1.2 or 1.3"),
     .apply = ApplyVersion,
     .needs = kSetUpNeedsTls,
     .completion = OptionRow::kWords,
     .sCompletionWords = "1.0 1.1 1.2 1.3",
     .sHelp = ToTranslate("with -t: the lowest TLS version offered, 1.2 if not given (1.0 and 1.1\n"
                          "lower OpenSSL's security level for the run, which is said)")},
    {.sWord = "--tls-max",
     .kind = OptionRow::kValue,
     .sValue = "VERSION",
     .sValueRule = ToTranslate("a TLS version: 1.0, 1.1, 1.2 or 1.3"),
     .apply = ApplyVersion,
     .needs = kSetUpNeedsTls,
     .completion = OptionRow::kWords,
     .sCompletionWords = "1.0 1.1 1.2 1.3",
     .sHelp = ToTranslate("with -t: the highest TLS version offered, 1.3 if not given")},
    {.sWord = "--ciphers",
     .kind = OptionRow::kValue,
     .sValue = "LIST",
     .sValueRule = ToTranslate("ciphers in OpenSSL's syntax, such as ECDHE+AESGCM"),
     .apply = SetTlsText<&TlsOptions::sCiphers>,
     .needs = kSetUpNeedsTls,
     .sHelp = ToTranslate("with -t: the ciphers offered up to TLS 1.2, in OpenSSL's syntax")},
    {.sWord = "--tls13-ciphers",
     .kind = OptionRow::kValue,
     .sValue = "LIST",
     .sValueRule = ToTranslate("TLS 1.3 cipher suites parted by colons"),
     .apply = SetTlsText<&TlsOptions::sTls13Ciphers>,
     .needs = kSetUpNeedsTls,
     .sHelp = ToTranslate("with -t: the TLS 1.3 cipher suites offered, parted by colons")},
    {.sWord = "--alpn",
     .kind = OptionRow::kValue,
     .sValue = "LIST",
     .sValueRule = ToTranslate("protocols of 1 to 255 bytes parted by commas, such as h2,http/1.1"),
     .apply = ApplyAlpn,
     .needs = kSetUpNeedsTls,
     .completion = OptionRow::kWords,
     .sCompletionWords = "h2 http/1.1 h2,http/1.1",
     .sHelp = ToTranslate(
         "with -t: the application protocols offered (ALPN), parted by commas; the one\n"
         "agreed is in -v's line")},
    {.sWord = "--connect-timeout",
     .kind = OptionRow::kValue,
     .sValue = "TIME",
     .sValueRule = ToTranslate("a time such as 200ms or 2.5 (seconds)"),
     .apply = ApplyConnectTimeout,
     .completion = OptionRow::kWords,
     .sCompletionWords = "1 2 5 10",
     .sHelp = ToTranslate(
         "the limit, as for -w, on making the connection: the lookup, each address's\n"
         "connect, the TLS handshake and each silence of --starttls's opening; 5 s each\n"
         "if not given")},
    {.sWord = "--until",
     .kind = OptionRow::kValue,
     .sValue = "PATTERN",
     .sValueRule = ToTranslate("a POSIX extended regular expression"),
     .apply = ApplyUntil,
     .sHelp = ToTranslate(
         "read on, as -a does, until a line received (without its line end) matches the\n"
         "extended regular expression, then end with status 0; -o writes the reply up to\n"
         "the end of that line; status 1 if the wait passes, or the service closes,\n"
         "first")},
    {.sWord = "--save-chain",
     .kind = OptionRow::kValue,
     .sValue = "FILE",
     .sValueRule = ToTranslate("the file to write the certificates to"),
     .apply = SetText<&BatchRequest::sSaveChain>,
     .needs = kSaveChainNeeds,
     .completion = OptionRow::kFileNames,
     .sHelp = ToTranslate("with -t: write the certificates the service sent to this file as PEM,\n"
                          "whether or not they pass the check")},
    {.sWord = "--timing",
     .apply = SetTrue<&BatchRequest::bTiming>,
     .sHelp =
         ToTranslate("one line on standard error at the end: the lookup, the connection, TLS, the\n"
                     "first byte of the reply and the whole run, each in seconds from its start")},
    {.sWord = "--help", .kind = OptionRow::kAlone, .sHelp = ToTranslate("this text")},
    {.sWord = "--version", .kind = OptionRow::kAlone, .sHelp = ToTranslate("the version")},
};

}  // namespace

// The span covers a static array, so it, and the row pointers that FindOption hands out, stay
// valid for the whole run.
std::span<const OptionRow> OptionTable() {
    return kRows;
}

// Takes the option's word instead of a row and has external linkage, so code that got the name
// from another option than -n can give the same message.
UsageError NotAServerName(std::string_view sOption, std::string_view sName) {
    return UsageError{"kelvaro: " +
                      Say("%1 %2: cannot be sent as the server's name (SNI); %3",
                          {sOption, WithUnprintableEscaped(sName), Say(kServerNameRule)})};
}

// Compares whole words with each row's word and alias: "-S" finds the row of -s, while
// "--cert=me.pem" finds nothing and is left to GnuSpelling. The first match wins, so a word may
// stand in one row only.
const OptionRow* FindOption(std::string_view sWord) {
    const auto* found =
        std::ranges::find_if(kRows, [&](const OptionRow& row) { return row.Names(sWord); });
    // The end of the array is not a null pointer, so a failed search is turned into one for
    // callers to test.
    return found == std::ranges::end(kRows) ? nullptr : found;
}

std::optional<GnuWord> GnuSpelling(std::string_view sWord) {
    // One word that stands for two -v: the row is that of -v, there is no value, and the name
    // stays "-vv" so that a caller can see it counts twice. "-vvv" is not read this way.
    if (sWord == "-vv") return GnuWord{FindOption("-v"), std::nullopt, "-vv"};
    // The first equals sign parts the word, so a value may hold more of them: "--until=a=b" has
    // the value "a=b".
    const std::size_t iEquals = sWord.find('=');
    // Only long options are joined this way; "-p=80" is no option.
    if (!sWord.starts_with("--") || iEquals == std::string_view::npos) return std::nullopt;
    const OptionRow* const row = FindOption(sWord.substr(0, iEquals));
    // An unknown name is no option, and --help and --version take no value. Flags do pass:
    // "--timing=x" comes back with its row and "x", and it is for the caller to deal with a value
    // the option does not take.
    if (row == nullptr || row->kind == OptionRow::kAlone) return std::nullopt;
    // "--cert=me.pem" gives the row of --cert, "me.pem" and "--cert". "--cert=" gives an empty
    // value, which is not the same as none. Both views point into sWord, so they must not outlive
    // it.
    return GnuWord{row, sWord.substr(iEquals + 1), sWord.substr(0, iEquals)};
}

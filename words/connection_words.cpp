/*
 * Turns the events and failures of a connection into finished sentences, mostly by filling a
 * template through Say. A SocketFailure goes in at FailureReason, which switches on its kind and
 * hands TLS failures to TlsReason and proxy failures to ProxyReason; the latter calls
 * FailureReason again when the proxy itself was out of reach. What the numbers in a SocketFailure
 * mean depends on its kind, so a code must not be read before the switch has settled that. The
 * functions keep no state of their own.
 */
#include "words/connection_words.h"

#include <netdb.h>

#include <cstring>

#include "tls/interface.h"
#include "words/say.h"

namespace words {

// Adds no brackets: an IPv6 host has to arrive with them, since "::1" and 8008 would run together
// as "::1:8008".
std::string Where(std::string_view sHost, int iPort) {
    return std::string(sHost) + ":" + std::to_string(iPort);
}

std::string ByteCount(std::size_t iBytes) {
    return SayCount("%1 byte", "%1 bytes", iBytes);
}

std::string Connecting(std::string_view sWhere) {
    return Say("Connecting to %1\u2026", {sWhere});
}

std::string Connected(std::string_view sWhere) {
    return Say("Connected to %1", {sWhere});
}

std::string ConnectedWithTls(std::string_view sWhere, std::string_view sVersion, bool bChecked,
                             std::string_view sClientCertificate) {
    // An empty view stands for no client certificate sent, which is also the default argument.
    if (sClientCertificate.empty()) {
        return bChecked
                   ? Say("Connected to %1 with %2, certificate checked", {sWhere, sVersion})
                   : Say("Connected to %1 with %2, certificate not checked", {sWhere, sVersion});
    }
    return bChecked
               ? Say("Connected to %1 with %2, certificate checked, client certificate %3 sent",
                     {sWhere, sVersion, sClientCertificate})
               : Say("Connected to %1 with %2, certificate not checked, client certificate "
                     "%3 sent",
                     {sWhere, sVersion, sClientCertificate});
}

std::string StartingTls() {
    return Say("Starting TLS\u2026");
}

std::string CouldNotConnect(std::string_view sWhere) {
    return Say("Could not connect to %1", {sWhere});
}

std::string Lost(std::string_view sWhere) {
    return Say("Connection to %1 lost", {sWhere});
}

std::string ClosedBy(std::string_view sWhere) {
    return Say("Connection closed by %1", {sWhere});
}

std::string ClosedWithoutCloseNotify(std::string_view sWhere) {
    return Say("Connection closed by %1 without close_notify", {sWhere});
}

std::string TlsFailed(std::string_view sWhere) {
    return Say("TLS with %1 failed", {sWhere});
}

std::string KeyReadableByOthers(std::string_view sFile) {
    // One argument serves both places, because Filled replaces each %1 it meets.
    return Say("the key in %1 can be read by other users: chmod 600 %1 keeps it yours", {sFile});
}

std::string PassphraseReadableByOthers(std::string_view sFile) {
    return Say("the passphrase in %1 can be read by other users: chmod 600 %1 keeps it yours",
               {sFile});
}

std::string PassFileUnreadable(std::string_view sFile, std::string_view sWhy) {
    return Say("the passphrase cannot be read from %1: %2", {sFile, sWhy});
}

std::string PassphrasePrompt(std::string_view sKeyFile) {
    // The file name goes in as it is, so OneLine runs over the whole prompt to keep a line break
    // in the name from splitting it.
    return OneLine(Say("Passphrase for %1: ", {sKeyFile}));
}

std::string NoPassphrase(std::string_view sKeyFile) {
    return Say("the key in %1 is encrypted, and no passphrase is given (--pass-file gives one)",
               {sKeyFile});
}

std::string NotChecked(std::string_view sWhere) {
    return Say("The certificate of %1 is not checked", {sWhere});
}

std::string Disconnected(std::string_view sWhere) {
    return Say("Disconnected from %1", {sWhere});
}

std::string Sending(std::size_t iBytes) {
    // The string from ByteCount is a temporary that the list only views. It lives until the full
    // expression ends, by when Say has copied it into its result; a list stored in a variable
    // first would be left with a dangling view.
    return Say("Sending %1\u2026", {ByteCount(iBytes)});
}

std::string Sent(std::size_t iBytes, std::string_view sWhere) {
    return Say("Sent %1 to %2", {ByteCount(iBytes), sWhere});
}

std::string PartlySent(std::size_t iSent, std::size_t iTotal) {
    // Only the total carries the noun, so the plural follows it: 3 and 10 give "3 of 10 bytes
    // sent".
    return Say("%1 of %2 sent", {std::to_string(iSent), ByteCount(iTotal)});
}

std::string AllSent(std::size_t iBytes) {
    return Say("All %1 sent", {ByteCount(iBytes)});
}

std::string Received(std::size_t iBytes) {
    return Say("Received %1", {ByteCount(iBytes)});
}

// Counts characters of UTF-8 rather than bytes, so that the cut falls between two characters.
// Twenty characters of three bytes each are kept whole, all 60 bytes.
std::string Quoted(std::string_view sText) {
    constexpr std::size_t kLongest = 20;
    std::string sQuoted(1, '"');
    std::size_t iCharacters = 0;
    for (const char c : sText) {
        // A byte that does not continue a character starts one.
        const bool bStartsOne = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // The count goes up only on a byte that starts a character, and is compared before it
        // does: the 21st start finds 20 and ends the text. Exactly 20 characters therefore get no
        // ellipsis, and the continuation bytes of the 20th are still copied.
        if (bStartsOne && iCharacters++ == kLongest) {
            // Say fits the marks of its template but not those of its arguments, so an ellipsis
            // that will travel inside an argument is fitted here.
            sQuoted += FittedMarks("\u2026");
            break;
        }
        sQuoted += c;
    }
    sQuoted += '"';
    return sQuoted;
}

std::string NotAHost(std::string_view sText) {
    return Say("%1 is not a host name or address.\nEnter a name, IPv6, or n.n.n.n (0-255).",
               {Quoted(sText)});
}

std::string NotAnAddress(std::string_view sText) {
    return Say(
        "%1 is not an address.\nGive four numbers from 0 to 255 joined by dots, or a name "
        "with -H.",
        {Quoted(sText)});
}

std::string Duration(long long iMilliseconds) {
    // Only whole seconds are written as seconds, so nothing is rounded away: 5000 gives "5 s",
    // 1500 gives "1500 ms", and 0 gives "0 s".
    if (iMilliseconds % 1000 == 0) return std::to_string(iMilliseconds / 1000) + " s";
    return std::to_string(iMilliseconds) + " ms";
}

std::string NoReplyWithin(long long iMilliseconds) {
    return Say("No reply within %1", {Duration(iMilliseconds)});
}

std::string OneLine(std::string sWords) {
    // A line that already ends in a full stop gets just a space, any other gets the stop too:
    // "a.\nb" and "a\nb" both become "a. b". The test of at keeps a leading line break from
    // reading before the string. The loop ends because no replacement holds a line break.
    for (std::size_t at; (at = sWords.find('\n')) != std::string::npos;)
        sWords.replace(at, 1, at > 0 && sWords[at - 1] == '.' ? " " : ". ");
    return sWords;
}

std::string OneList(std::string sLines) {
    for (std::size_t at; (at = sLines.find('\n')) != std::string::npos;)
        sLines.replace(at, 1, ", ");
    return sLines;
}

// Why TLS failed: the module's words, or the handshake's time limit.
std::string TlsReason(const SocketFailure& failure) {
    // A limit of 0 means the handshake did not run out of time, and the reason is then the text
    // already in sTls.
    if (failure.iHandshakeLimitMs == 0) return failure.sTls;
    return Say("the service did not finish the TLS handshake within %1",
               {Duration(failure.iHandshakeLimitMs)});
}

// Each hint begins with "; " because it is appended to the reason, and an empty string leaves that
// reason as it stands.
std::string TlsWayForward(const SocketFailure& failure, bool bStartTlsGiven) {
    if (failure.bCertificateRefused) {
        // A refused certificate is settled entirely in this switch, so the plain-text hint below
        // is never reached for one. Reasons without a case of their own get the one hint that fits
        // them all, -k.
        switch (failure.iRefusedFor) {
            case KELVARO_TLS_REFUSED_FOR_ISSUER:
                return Say("; -f FILE trusts its issuer, -k skips the check");
            case KELVARO_TLS_REFUSED_FOR_NAME:
                return Say("; -n NAME checks it against another name, -k skips the check");
            case KELVARO_TLS_REFUSED_FOR_STRICT:
                return Say(
                    "; --no-strict lets it through with every other check, -k skips the check");
            default:
                return Say("; -k skips the check");
        }
    }
    if (failure.bPlainAnswer && !bStartTlsGiven) {
        return Say("; a service that begins in plain text wants --starttls PROTOCOL");
    }
    return {};
}

namespace {

// What a SOCKS5 proxy's reply code means (RFC 1928).
std::string SocksReply(int iCode) {
    // The reply code is the index, so the order of the entries is fixed: 5 gives "connection
    // refused". ToTranslate hands the English back unchanged, and Say translates it at the point
    // of use.
    static constexpr const char* kReplies[] = {ToTranslate("succeeded"),
                                               ToTranslate("general SOCKS server failure"),
                                               ToTranslate("connection not allowed by ruleset"),
                                               ToTranslate("network unreachable"),
                                               ToTranslate("host unreachable"),
                                               ToTranslate("connection refused"),
                                               ToTranslate("TTL expired"),
                                               ToTranslate("command not supported"),
                                               ToTranslate("address type not supported")};
    // The code comes from the proxy and may lie outside the table; 9 is said as "reply 9". The
    // size is cast to int so that the comparison stays signed.
    return iCode >= 0 && iCode < static_cast<int>(std::size(kReplies))
               ? Say(kReplies[iCode])
               : Say("reply %1", {std::to_string(iCode)});
}

}  // namespace

// iProxyCode is read in three ways, by iProxyTrouble: as a SocketFailure::Kind when the proxy was
// unreachable, as a SOCKS5 reply when it refused without a text answer, and as a getaddrinfo code
// when the lookup failed.
std::string ProxyReason(const SocketFailure& failure) {
    const std::string& sProxy = failure.sProxyWhere;
    const std::string sAnswer = "\"" + failure.sProxyAnswer + "\"";
    // Tested on the raw answer, since sAnswer has its quotes even when there was none. It picks
    // the sentence without the answer, so that empty quotes are never shown.
    const bool bAnswered = !failure.sProxyAnswer.empty();
    switch (failure.iProxyTrouble) {
        case SocketFailure::kProxyUnreachable: {
            // Rebuilds the failure of reaching the proxy as an ordinary one, so that FailureReason
            // can word it with the proxy in the host's place. With kSystemError and ECONNREFUSED
            // the sentence ends in the system's "Connection refused".
            const SocketFailure reaching{
                .kind = static_cast<SocketFailure::Kind>(failure.iProxyCode),
                .iError = failure.iError};
            return Say("The proxy %1 cannot be reached: %2",
                       {sProxy, FailureReason(reaching, failure.sProxyWhere, 0)});
        }
        case SocketFailure::kProxyTimedOut:
            return Say("The proxy %1 did not open the way within the connect time-out", {sProxy});
        case SocketFailure::kProxyClosed:
            return Say("The proxy %1 closed the connection before it answered", {sProxy});
        case SocketFailure::kProxyWantsCredentials:
            return bAnswered ? Say("The proxy %1 asks for credentials (%2), which kelvaro does not "
                                   "send",
                                   {sProxy, sAnswer})
                             : Say("The proxy %1 asks for credentials, which kelvaro does not send",
                                   {sProxy});
        case SocketFailure::kProxyRefused:
            return bAnswered ? Say("The proxy %1 answered CONNECT with %2", {sProxy, sAnswer})
                             : Say("The proxy %1 could not open the way: %2",
                                   {sProxy, SocksReply(failure.iProxyCode)});
        case SocketFailure::kProxyLookupFailed:
            // EAI_SYSTEM says only that a system call failed; the cause is then the errno kept in
            // iError. Other codes are worded by the resolver.
            return Say(
                "The name could not be looked up for the proxy %1: %2",
                {sProxy, failure.iProxyCode == EAI_SYSTEM ? std::strerror(failure.iError)
                                                          : gai_strerror(failure.iProxyCode)});
        default:
            return bAnswered ? Say("The proxy %1 answered in no way its protocol has (%2)",
                                   {sProxy, sAnswer})
                             : Say("The proxy %1 answered in no way its protocol has", {sProxy});
    }
}

std::string ThroughTheProxy(const ProxyOptions& proxy) {
    // Indexed by proxy.kind, so the entries must keep the order of its values, and a new kind
    // needs an entry here.
    constexpr const char* kKinds[] = {ToTranslate("SOCKS5, the name looked up here"),
                                      ToTranslate("SOCKS5, the name looked up by the proxy"),
                                      ToTranslate("HTTP CONNECT")};
    return Say("Through the proxy %1 (%2)", {proxy.Where(), Say(kKinds[proxy.kind])});
}

std::string FailureReason(const SocketFailure& failure, std::string_view sHost, int iPort) {
    switch (failure.kind) {
        case SocketFailure::kInvalidPort:
            return Say("Invalid port %1", {std::to_string(iPort)});
        case SocketFailure::kSystemError:
            return std::strerror(failure.iError);
        // iError is a getaddrinfo code for this kind and an errno for the other kinds that read it
        // here. The two sets of numbers are unrelated, so strerror would name some other error.
        case SocketFailure::kLookupFailed:
            // The resolver's own words ("Name or service not known") say it was the name.
            return gai_strerror(failure.iError);
        case SocketFailure::kLookupTimedOut:
            return Say("Looking up %1 timed out", {sHost});
        case SocketFailure::kLookupNotStarted:
            return Say("Cannot look up the host name: %1", {std::strerror(failure.iError)});
        case SocketFailure::kTlsFailed:
            return TlsReason(failure);
        case SocketFailure::kProxyFailed:
            return ProxyReason(failure);
    }
    // Reached by a kind that has no case above; its iError is read as an errno.
    return std::strerror(failure.iError);
}

}  // namespace words

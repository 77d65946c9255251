#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/proxy_options.h"
#include "net/socket_failure.h"

// What happens to a connection, in the words that the window's notices and batch mode's -v lines
// share, so that the two modes never say the same thing in two ways. UTF-8; a reason the system
// gives (strerror, gai_strerror) is in the words of the locale.
namespace words {

// "127.0.0.1:8008", "[::1]:8008": the host as the socket was given it, and the port.
std::string Where(std::string_view sHost, int iPort);
// "1 byte", "5 bytes".
std::string ByteCount(std::size_t iBytes);

std::string Connecting(std::string_view sWhere);
std::string Connected(std::string_view sWhere);
// "Connected to example.test:443 with TLS 1.3, certificate checked".
// sClientCertificate: the subject of the client certificate sent, if one was.
std::string ConnectedWithTls(std::string_view sWhere, std::string_view sVersion, bool bChecked,
                             std::string_view sClientCertificate = {});
// TLS asked for on a connection that is open.
std::string StartingTls();
std::string CouldNotConnect(std::string_view sWhere);
std::string Lost(std::string_view sWhere);
std::string ClosedBy(std::string_view sWhere);
// A TLS connection the service ended without saying it was done: what it sent may be cut short.
std::string ClosedWithoutCloseNotify(std::string_view sWhere);
// What failed when TLS failed before the connection was made.
std::string TlsFailed(std::string_view sWhere);
// That a certificate goes unchecked, said every time it does.
std::string NotChecked(std::string_view sWhere);
// A client's key in a file other users can read: "the key in me.pem can be read by …".
std::string KeyReadableByOthers(std::string_view sFile);
// --pass-file's: the same of a passphrase's file, one that cannot be read, and the question
// asked at the terminal for a locked key.
std::string PassphraseReadableByOthers(std::string_view sFile);
std::string PassFileUnreadable(std::string_view sFile, std::string_view sWhy);
std::string PassphrasePrompt(std::string_view sKeyFile);
std::string NoPassphrase(std::string_view sKeyFile);
std::string Disconnected(std::string_view sWhere);
std::string Sending(std::size_t iBytes);
std::string Sent(std::size_t iBytes, std::string_view sWhere);
std::string PartlySent(std::size_t iSent, std::size_t iTotal);
std::string AllSent(std::size_t iBytes);
std::string Received(std::size_t iBytes);

// A text the person gave, in quotes, cut short after 20 characters so that a stray paste cannot
// flood a notice.
std::string Quoted(std::string_view sText);
// Two lines: what is wrong with a host text, and what to give instead.
std::string NotAHost(std::string_view sText);
std::string NotAnAddress(std::string_view sText);

// "5 s", "200 ms": a wait as a person would say it.
std::string Duration(long long iMilliseconds);
std::string NoReplyWithin(long long iMilliseconds);

// Words of several lines (what failed, then why) as one line, each of its lines a sentence.
std::string OneLine(std::string sWords);
// Why a proxy did not open the way to the service.
std::string ProxyReason(const SocketFailure& failure);
// -v's line before connecting through a proxy: "Through the proxy 127.0.0.1:3128 (HTTP CONNECT)".
std::string ThroughTheProxy(const ProxyOptions& proxy);
// Lines that make one list (what TLS agreed) as one line, the items parted by commas.
std::string OneList(std::string sLines);

// Why TLS failed, as a batch line or a notice says it after what failed.
std::string TlsReason(const SocketFailure& failure);

// What a batch run could do about a TLS failure, after its reason, or nothing: trust the issuer
// or skip the check for a certificate refused; --starttls for a service that answered in plain
// text, unless the run was already speaking its opening.
std::string TlsWayForward(const SocketFailure& failure, bool bStartTlsGiven);

// Why a connection failed, short enough for the window's result box, where it stands under what
// failed. Only the reasons that are about the host or port themselves (an invalid port, a lookup
// that timed out) name them.
std::string FailureReason(const SocketFailure& failure, std::string_view sHost, int iPort);

}  // namespace words

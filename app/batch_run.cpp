#include "app/batch_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/batch_view.h"
#include "app/batch_waits.h"
#include "app/client_passphrase.h"
#include "app/input_pump.h"
#include "app/reply_output.h"
#include "app/session_run.h"
#include "app/starttls_run.h"
#include "codec/utf8.h"
#include "net/client_key_file.h"
#include "net/connection.h"
#include "net/host_text.h"
#include "net/interval_timer.h"
#include "net/poll_loop.h"
#include "words/connection_words.h"
#include "words/say.h"
#include "words/timing_words.h"

namespace {

// The text is held at most twice at once, as text and as bytes, however long it is. CR LF is
// added to the text, where the command line left room for it, rather than to the bytes, which
// would be copied to make room. Bytes known already (-e) were given that room when read.
std::string BytesToSend(BatchRequest& request) {
    if (request.bytes) {
        std::string sBytes = std::move(*request.bytes);
        if (request.bAppendCrLf) sBytes += "\r\n";
        return sBytes;
    }
    if (request.bAppendCrLf) request.sText += u"\r\n";
    std::string sBytes = UTF8_Encode(request.sText);
    request.sText = std::u16string();
    return sBytes;
}

// -h takes an address alone; -H any host text the window takes, a name included.
bool HostTaken(const BatchRequest& request) {
    return request.host.kind == HostText::kAddress ||
           (request.host.kind == HostText::kName && request.bAnyHost);
}

// Said before connecting, whether or not -v asks: what the run is about to do unsafely.
void WarnOfTheTlsSettings(const BatchRequest& request) {
    // TLS 1.2's number: OpenSSL 3 offers anything older only at its lowest security level.
    constexpr int kTls12 = 0x0303;
    if (request.tls.bUse && request.tls.iMinVersion != 0 && request.tls.iMinVersion < kTls12) {
        WriteLine(
            words::Say("versions below TLS 1.2 are offered: OpenSSL's security level is "
                       "lowered to 0 for this run alone"));
    }
    if (request.tls.bUse && !request.tls.bCheck) {
        WriteLine(words::NotChecked(words::Where(request.host.sHost, request.iPort)) + " (-k)");
    }
    const std::string& sKeyFile =
        request.tls.sKeyFile.empty() ? request.tls.sCertificateFile : request.tls.sKeyFile;
    if (request.tls.bUse && !sKeyFile.empty() && KeyReadableByOthers(sKeyFile)) {
        WriteLine(words::KeyReadableByOthers(sKeyFile));
    }
}

// --timing's line: each part of the run from its start.
void SayTheTimes(std::chrono::steady_clock::time_point started, const Connection& connection,
                 const BatchView& view) {
    const auto since = [started](const std::optional<std::chrono::steady_clock::time_point>& at) {
        return at ? std::optional(*at - started) : std::nullopt;
    };
    const ConnectTimes times = connection.sock.Times();
    WriteLine(words::Times({.lookup = since(times.lookedUp),
                            .connect = since(times.connected),
                            .tls = since(times.secured),
                            .firstByte = since(view.FirstBlockAt()),
                            .total = std::chrono::steady_clock::now() - started}));
}

// The connection, the plain opening of --starttls, the text or standard input, and the reply.
ExitStatus Converse(PollLoop& loop, Connection& connection, BatchView& view, ReplyOutput& output,
                    BatchRequest& request) {
    RunState& state = connection.runState;
    IntervalTimer TimeOutTimer(loop, request.replyWait, [&state] { state.bTimedOut = true; });
    if (request.connectTimeout) connection.sock.ConnectTimeout = *request.connectTimeout;
    connection.sock.Proxy = request.proxy;
    // With --starttls the connection begins in plain text, and TLS starts once the service says.
    connection.Open(request.host, request.iPort,
                    request.startTls != nullptr ? TlsOptions{} : request.tls);
    // The socket gives up on its own after its connect time-out, so this wait always ends. A
    // connection that was made and lost at once goes on as one the service closed: the send
    // finds it gone and the reply wait ends by the time-out.
    while (connection.sock.State() != kStateConnected && !connection.WasMade()) {
        if (connection.sock.State() == kStateError) {
            if (view.MemoryRanOut()) return kExitOutOfMemory;
            return TlsFailed(view) ? kExitTlsFailed : kExitNoConnection;
        }
        loop.RunOnce();
    }

    if (request.startTls != nullptr) {
        if (const auto status = OpenTheWayToTls(loop, connection, view, request)) return *status;
    }

    BatchWaits waits{loop, connection, view, output, TimeOutTimer, request.bReadAll};
    if (request.bSession) return RunSession(waits, view, request);
    std::optional<std::size_t> iTotal;
    Sending sending = Sending::kStopped;
    if (request.bStandardInput) {
        InputPump input(loop, connection, STDIN_FILENO, request.bAppendCrLf ? "\r\n" : "",
                        [&view](std::size_t iAll) { view.Sending(iAll); });
        input.Pump();
        sending = waits.UntilSent(&input);
        iTotal = input.Total();
        if (sending == Sending::kInputFailed) return InputUnreadable(input.Error());
    } else {
        std::string bytes = BytesToSend(request);
        iTotal = bytes.size();
        view.Sending(*iTotal);
        if (connection.Send(std::move(bytes))) sending = waits.UntilSent(nullptr);
    }
    return waits.Finish(sending, iTotal, request.bEndSending, request.replyWait);
}

}  // namespace

ExitStatus RunBatch(BatchRequest request, HostResolver::LookupFunction lookup) {
    // -h's address check ends the run without a word unless -v asks, as it always has;
    // -H's host text is said, as a lookup that fails is.
    if (!HostTaken(request)) {
        const std::string sHost = UTF8_Encode(request.sHost);
        if (request.bAnyHost) {
            WriteLine(words::OneLine(words::NotAHost(sHost)));
        } else if (request.bVerbose) {
            WriteLine(words::OneLine(words::NotAnAddress(sHost)));
        }
        return kExitBadAddress;
    }
    const bool bInput = request.bStandardInput || request.bSession;
    if (const int iError = bInput ? InputPump::CannotBeRead(STDIN_FILENO) : 0) {
        return InputUnreadable(iError);
    }
    // A reader that goes away, of the reply or of what is said on standard error, is a failed
    // write: said by the status, or of no matter to the run, never a signal that ends it.
    std::signal(SIGPIPE, SIG_IGN);

    if (!GetClientPassphrase(request)) return kExitTlsFailed;
    const auto started = std::chrono::steady_clock::now();
    PollLoop loop;
    ReplyOutput output(STDOUT_FILENO);
    BatchView view(request.bPrintReply ? &output : nullptr, request.bVerbose, request.host.sHost,
                   request.iPort, request.bPortGiven);
    view.ShowChain(request.bShowChain);
    view.StartTlsGiven(request.startTls != nullptr);
    view.SaveChainTo(request.sSaveChain);
    Connection connection(loop, &view, std::move(lookup));
    WarnOfTheTlsSettings(request);
    if (request.proxy && request.bVerbose) WriteLine(words::ThroughTheProxy(*request.proxy));
    std::optional<ReplyUntil> until;
    if (request.until) {
        until.emplace(request.until);
        view.ReadUntil(&*until);
    }
    const ExitStatus status = Converse(loop, connection, view, output, request);
    if (request.bTiming) SayTheTimes(started, connection, view);
    return status;
}

#include "app/batch_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/reply_output.h"
#include "app/standard_input.h"
#include "codec/utf8.h"
#include "net/connection.h"
#include "net/host_text.h"
#include "net/interval_timer.h"
#include "net/poll_loop.h"

namespace {

// The text is held at most twice at once, as text and as bytes, however long it is. CR LF is
// added to the text, where the command line left room for it, rather than to the bytes, which
// would be copied to make room. Bytes known already (-e, -i) were given that room when read.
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

// The waits after the send. Each ends early when standard output fails.
struct ReplyWait {
    PollLoop& loop;
    Connection& connection;
    ReplyOutput& output;
    IntervalTimer& TimeOutTimer;

    // A remote close before the reply does not end this wait: only a block or the time-out do.
    void UntilTheFirstBlock() {
        const RunState& state = connection.runState;
        while (!state.bReplyReceived && !state.bTimedOut && !output.Failed())
            loop.RunOnce();
    }

    // Until the service closes or fails, or the wait passes with nothing new: each block starts
    // the wait afresh.
    void UntilTheServiceIsDone() {
        RunState& state = connection.runState;
        std::size_t iSeen = output.Blocks();
        while (state.bConnected && !state.bTimedOut && !output.Failed()) {
            loop.RunOnce();
            if (output.Blocks() == iSeen) continue;
            iSeen = output.Blocks();
            state.bTimedOut = false;
            TimeOutTimer.SetEnabled(false);
            TimeOutTimer.SetEnabled(true);
        }
    }
};

}  // namespace

ExitStatus RunBatch(BatchRequest request) {
    const HostText host = ReadHostText(UTF8_Encode(request.sHost), HostTextMode::kBatch);
    if (host.kind != HostText::kAddress) return kExitBadAddress;
    if (request.bStandardInput) {
        request.bytes = ReadToTheEnd(STDIN_FILENO);
        if (!request.bytes) {
            std::fprintf(stderr, "kelvaro: cannot read standard input: %s\n", std::strerror(errno));
            return kExitInputFailed;
        }
    }
    // A reader that goes away is a failed write, said by its status, never a signal that ends
    // the program before it can say anything.
    if (request.bPrintReply) std::signal(SIGPIPE, SIG_IGN);

    PollLoop loop;
    ReplyOutput output(STDOUT_FILENO, request.bPrintReply);
    Connection connection(loop, &output);
    RunState& state = connection.runState;
    IntervalTimer TimeOutTimer(loop, request.replyWait, [&state] { state.bTimedOut = true; });

    connection.Open(host.sHost, request.iPort);
    // The socket gives up on its own after its connect time-out, so this wait always ends. A
    // connection that was made and lost at once goes on as one the service closed: the send
    // finds it gone and the reply wait ends by the time-out.
    while (connection.sock.State() != kStateConnected && !connection.WasMade()) {
        if (connection.sock.State() == kStateError) return kExitNoConnection;
        loop.RunOnce();
    }

    connection.sock.SendData(BytesToSend(request));
    if (!TimeOutTimer.Enabled()) TimeOutTimer.SetEnabled(true);
    ReplyWait wait{loop, connection, output, TimeOutTimer};
    if (request.bReadAll) {
        wait.UntilTheServiceIsDone();
    } else {
        wait.UntilTheFirstBlock();
    }
    connection.sock.Close();
    if (output.Failed()) return kExitOutputFailed;
    return state.bReplyReceived ? kExitReply : kExitNoReply;
}

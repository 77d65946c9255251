#include "app/batch_run.h"

#include <chrono>

#include "codec/utf8.h"
#include "net/connection.h"
#include "net/host_text.h"
#include "net/interval_timer.h"
#include "net/poll_loop.h"

namespace {

constexpr std::chrono::milliseconds kReplyTimeout{5000};

// The text is held at most twice at once, as text and as bytes, however long it is. CR LF is
// added to the text, where the command line left room for it, rather than to the bytes, which
// would be copied to make room.
std::string BytesToSend(BatchRequest& request) {
    if (request.bAppendCrLf) request.sText += u"\r\n";
    std::string sBytes = UTF8_Encode(request.sText);
    request.sText = std::u16string();
    return sBytes;
}

}  // namespace

ExitStatus RunBatch(BatchRequest request) {
    const HostText host = ReadHostText(UTF8_Encode(request.sHost), HostTextMode::kBatch);
    if (host.kind != HostText::kAddress) return kExitBadAddress;

    PollLoop loop;
    Connection connection(loop, nullptr);
    RunState& state = connection.runState;
    IntervalTimer TimeOutTimer(loop, kReplyTimeout, [&state] { state.bTimedOut = true; });

    connection.sock.RemoteHost = host.sHost;
    connection.sock.RemotePort = request.iPort;
    connection.sock.Connect();
    // The socket gives up on its own after its connect time-out, so this wait always ends. A
    // connection that was made and lost at once goes on as one the service closed: the send
    // finds it gone and the reply wait ends by the time-out.
    while (connection.sock.State() != kStateConnected && !connection.WasMade()) {
        if (connection.sock.State() == kStateError) return kExitNoConnection;
        loop.RunOnce();
    }

    connection.sock.SendData(BytesToSend(request));
    if (!TimeOutTimer.Enabled()) TimeOutTimer.SetEnabled(true);
    // A remote close before the reply does not end this wait: only a block or the time-out do.
    while (!state.bReplyReceived && !state.bTimedOut)
        loop.RunOnce();
    connection.sock.Close();
    return state.bReplyReceived ? kExitReply : kExitNoReply;
}

#include "app/session_run.h"

#include <unistd.h>

#include "app/input_pump.h"
#include "app/session_lines.h"

ExitStatus RunSession(BatchWaits& waits, BatchView& view, const BatchRequest& request) {
    Connection& connection = waits.connection;
    SessionLines lines(request.bAppendCrLf, request.bEscapesPerLine,
                       [](const std::string& sWhy) { WriteLine(sWhy); });
    InputPump input(
        waits.loop, connection, STDIN_FILENO, "", [](std::size_t) {},
        [&](std::string chunk, bool bLast) {
            std::string bytes = lines.Shape(std::move(chunk), bLast);
            if (!bytes.empty()) view.Sending(bytes.size());
            return bytes;
        },
        InputPump::OnClose::kStop);
    waits.StopTheTimer();
    input.Pump();
    while (connection.runState.bConnected && !input.Ended() && input.Error() == 0 &&
           !waits.output.Failed()) {
        waits.loop.RunOnce();
        input.Pump();
    }
    if (input.Error() != 0) return InputUnreadable(input.Error());
    if (connection.runState.bConnected && !waits.output.Failed()) {
        if (request.bEndSending) connection.EndSendingOnceSent();
        waits.RestartTheTimer();
        waits.UntilTheServiceIsDone();
    }
    waits.Close();
    if (waits.output.Failed()) return kExitOutputFailed;
    if (view.MemoryRanOut()) return kExitOutOfMemory;
    if (TlsFailed(view)) return kExitTlsFailed;
    return view.Blocks() > 0 ? kExitReply : kExitNoReply;
}

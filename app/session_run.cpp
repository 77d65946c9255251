#include "app/session_run.h"

#include <unistd.h>

#include "app/input_pump.h"
#include "app/session_lines.h"
#include "words/say.h"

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
    // A session reads whatever comes, as -a does: no block ends its sending.
    waits.bReadAll = true;
    input.Pump();
    const Sending sending = waits.UntilSent(&input);
    if (sending == Sending::kInputFailed) return InputUnreadable(input.Error());
    // The service's close ends the session, as after a QUIT, though the input has not ended:
    // said, since what was still to be typed or piped goes nowhere.
    if (sending == Sending::kStopped && !view.Failure() && !waits.output.Failed() &&
        !input.Ended()) {
        WriteLine(
            words::Say("the service closed its sending side before the end of standard "
                       "input, which ended the session (%1 bytes of it read and sent)",
                       {std::to_string(input.BytesRead())}));
    }
    return waits.Finish(sending, input.Total(), request.bEndSending, request.replyWait);
}

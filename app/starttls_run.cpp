#include "app/starttls_run.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "net/starttls_steps.h"
#include "words/connection_words.h"
#include "words/say.h"
#include "words/starttls_words.h"

std::optional<ExitStatus> OpenTheWayToTls(PollLoop& loop, Connection& connection, BatchView& view,
                                          const BatchRequest& request) {
    const StartTlsProtocol& protocol = *request.startTls;
    const std::string sProtocol(protocol.sName);
    StartTlsDialogue dialogue(protocol, request.tls.sName.empty() ? "localhost" : request.tls.sName,
                              request.connectTimeout
                                  ? StartTlsDialogue::Limits::Silences(*request.connectTimeout)
                                  : StartTlsDialogue::Limits{});
    std::optional<std::string> sFailure;
    // One timer at a time, set for the dialogue's deadline after each turn: the dialogue says how
    // long the service may take, from what it has heard.
    EventLoop::TimerId deadline = 0;
    const auto stopWaiting = [&] {
        if (deadline != 0) loop.CancelTimer(deadline);
        deadline = 0;
    };
    bool bDeadlineCame = false;
    const auto waitUntilTheDeadline = [&] {
        stopWaiting();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            dialogue.Deadline() - StartTlsDialogue::Clock::now());
        deadline = loop.AddTimer(std::max(left, std::chrono::milliseconds(0)), [&] {
            deadline = 0;
            bDeadlineCame = true;
        });
    };
    const auto act = [&](StartTlsDialogue::Turn turn) {
        for (const std::string& sLine : turn.heard)
            view.Say(sProtocol + ": " + sLine);
        switch (turn.what) {
            case StartTlsDialogue::Turn::kWait:
                break;
            case StartTlsDialogue::Turn::kSend:
                view.Say(words::Say("%1: sent %2", {sProtocol, turn.sCalled}));
                connection.Send(std::move(turn.sBytes));
                break;
            case StartTlsDialogue::Turn::kGoAhead:
                // The handshake has the socket's own time limit.
                stopWaiting();
                connection.StartTls(request.tls);
                return;
            case StartTlsDialogue::Turn::kRefused:
                stopWaiting();
                sFailure = words::StartTlsRefused(turn.refusal);
                return;
        }
        waitUntilTheDeadline();
    };
    view.TakePlainBlocks([&](std::string_view bytes) {
        act(dialogue.Received(bytes, StartTlsDialogue::Clock::now()));
    });
    act(dialogue.Begin(StartTlsDialogue::Clock::now()));
    const auto secured = [&] {
        return connection.sock.Secured() != nullptr && connection.sock.State() == kStateConnected;
    };
    while (!sFailure && connection.runState.bConnected && !secured()) {
        loop.RunOnce();
        if (!std::exchange(bDeadlineCame, false)) continue;
        if (StartTlsDialogue::Clock::now() < dialogue.Deadline()) {
            waitUntilTheDeadline();
        } else {
            sFailure = words::StartTlsRefused(dialogue.TimeIsUp().refusal);
        }
    }
    stopWaiting();
    view.TakePlainBlocks({});
    if (secured() && !sFailure) {
        connection.runState.bReplyReceived = false;
        return std::nullopt;
    }
    // A handshake that failed has been said by the connection's own words.
    if (view.Failure() && view.Failure()->kind == SocketFailure::kTlsFailed) return kExitTlsFailed;
    if (view.MemoryRanOut()) return kExitOutOfMemory;
    if (!sFailure) sFailure = words::Say("the connection ended");
    connection.Close();
    WriteLine(
        words::Say("STARTTLS (%1) with %2 failed: %3",
                   {sProtocol, words::Where(connection.Host(), connection.Port()), *sFailure}));
    return kExitTlsFailed;
}

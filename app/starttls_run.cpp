#include "app/starttls_run.h"

#include <string>

#include "net/connection_words.h"
#include "net/interval_timer.h"
#include "net/starttls_steps.h"

std::optional<ExitStatus> OpenTheWayToTls(PollLoop& loop, Connection& connection, BatchView& view,
                                          const BatchRequest& request) {
    const StartTlsProtocol& protocol = *request.startTls;
    const std::string sProtocol(protocol.sName);
    StartTlsDialogue dialogue(protocol,
                              request.tls.sName.empty() ? "localhost" : request.tls.sName);
    std::optional<std::string> sFailure;
    bool bSaidNothing = false;
    IntervalTimer silence(loop, TcpSocket::kConnectTimeout,
                          [&bSaidNothing] { bSaidNothing = true; });
    const auto act = [&](StartTlsDialogue::Turn turn) {
        for (const std::string& sLine : turn.heard)
            view.Say(sProtocol + ": " + sLine);
        switch (turn.what) {
            case StartTlsDialogue::Turn::kWait:
                return;
            case StartTlsDialogue::Turn::kSend:
                view.Say(sProtocol + ": sent " + turn.sCalled);
                connection.Send(std::move(turn.sBytes));
                break;
            case StartTlsDialogue::Turn::kGoAhead:
                connection.StartTls(request.tls);
                break;
            case StartTlsDialogue::Turn::kRefused:
                sFailure = turn.sWhy;
                return;
        }
        silence.SetEnabled(false);
        silence.SetEnabled(true);
    };
    view.TakePlainBlocks([&](std::string_view bytes) { act(dialogue.Received(bytes)); });
    silence.SetEnabled(true);
    act(dialogue.Begin());
    const auto secured = [&] {
        return connection.sock.Secured() != nullptr && connection.sock.State() == kStateConnected;
    };
    while (!sFailure && !bSaidNothing && connection.runState.bConnected && !secured())
        loop.RunOnce();
    view.TakePlainBlocks({});
    if (secured() && !sFailure) {
        connection.runState.bReplyReceived = false;
        return std::nullopt;
    }
    // A handshake that failed has been said by the connection's own words.
    if (view.Failure() && view.Failure()->kind == SocketFailure::kTlsFailed) return kExitTlsFailed;
    if (view.MemoryRanOut()) return kExitOutOfMemory;
    if (!sFailure) {
        sFailure = bSaidNothing ? "the service said nothing for " +
                                      words::Duration(TcpSocket::kConnectTimeout.count())
                                : std::string("the connection ended");
    }
    connection.Close();
    WriteLine("STARTTLS (" + sProtocol + ") with " + connection.Where() + " failed: " + *sFailure);
    return kExitTlsFailed;
}

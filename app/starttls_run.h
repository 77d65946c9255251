#pragma once

#include <optional>

#include "app/batch_view.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "net/connection.h"
#include "net/poll_loop.h"

// The plain opening that --starttls names, on a connection made in plain text: each command and
// each answer, up to the service's go-ahead, then the TLS handshake on the same connection. With
// -v each line heard and each command sent is said. None of it is the reply: once TLS is up the
// run goes on as a -t run would. Nothing when TLS is up; otherwise the status the run ends with,
// its reason said in one line (status 9 for a refusal, an answer not expected, a service that
// says nothing for TcpSocket::kConnectTimeout or goes, and bytes sent after the go-ahead).
std::optional<ExitStatus> OpenTheWayToTls(PollLoop& loop, Connection& connection, BatchView& view,
                                          const BatchRequest& request);

#pragma once

#include <QString>

#include "net/socket_failure.h"

// Why a connection failed, in the words the result box shows under what failed, short enough for
// the box's width. Only the reasons that are about the host or port themselves (an invalid port,
// a lookup that timed out) name them.
QString FailureReason(const SocketFailure& failure, const QString& sHost, int iPort);

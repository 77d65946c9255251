#pragma once

#include <QString>

#include "net/socket_failure.h"

// Why a connection failed, in the words the result box shows under what failed: short enough for
// the box's width, and never repeating the host and port already said above it.
QString FailureReason(const SocketFailure& failure, const QString& sHost, int iPort);

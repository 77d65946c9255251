/*
 * Turns a socket failure into one line of text chosen by its kind, with errno values going to
 * strerror and resolver codes to gai_strerror, since the two number their errors separately.
 */
#include "ui/failure_words.h"

#include <netdb.h>

#include <cstring>

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString FailureReason(const SocketFailure& failure, const QString& sHost, int iPort) {
    switch (failure.kind) {
        case SocketFailure::kInvalidPort:
            return QStringLiteral("Invalid port %1").arg(iPort);
        case SocketFailure::kSystemError:
            return SystemReason(failure.iError);
        case SocketFailure::kLookupFailed:
            // The resolver's own words ("Name or service not known") say it was the name.
            return QString::fromLocal8Bit(gai_strerror(failure.iError));
        case SocketFailure::kLookupTimedOut:
            return QStringLiteral("Looking up %1 timed out").arg(sHost);
        case SocketFailure::kLookupNotStarted:
            return QStringLiteral("Cannot look up the host name: %1")
                .arg(SystemReason(failure.iError));
    }
    // Reached only when kind holds none of the values above; iError is then read as an errno
    // value.
    return SystemReason(failure.iError);
}

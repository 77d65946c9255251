#include "net/connection_words.h"

#include <netdb.h>

#include <cstring>

namespace words {

// Adds no brackets: an IPv6 host must already carry its own, or its colons would run into the one
// before the port.
std::string Where(std::string_view sHost, int iPort) {
    return std::string(sHost) + ":" + std::to_string(iPort);
}

std::string ByteCount(std::size_t iBytes) {
    return iBytes == 1 ? "1 byte" : std::to_string(iBytes) + " bytes";
}

std::string Connecting(std::string_view sWhere) {
    return "Connecting to " + std::string(sWhere) + "\u2026";
}

std::string Connected(std::string_view sWhere) {
    return "Connected to " + std::string(sWhere);
}

std::string CouldNotConnect(std::string_view sWhere) {
    return "Could not connect to " + std::string(sWhere);
}

std::string Lost(std::string_view sWhere) {
    return "Connection to " + std::string(sWhere) + " lost";
}

std::string ClosedBy(std::string_view sWhere) {
    return "Connection closed by " + std::string(sWhere);
}

std::string Disconnected(std::string_view sWhere) {
    return "Disconnected from " + std::string(sWhere);
}

std::string Sending(std::size_t iBytes) {
    return "Sending " + ByteCount(iBytes) + "\u2026";
}

std::string Sent(std::size_t iBytes, std::string_view sWhere) {
    return "Sent " + ByteCount(iBytes) + " to " + std::string(sWhere);
}

// The unit follows the total, not the part sent: 1 of 5 gives "1 of 5 bytes sent".
std::string PartlySent(std::size_t iSent, std::size_t iTotal) {
    return std::to_string(iSent) + " of " + ByteCount(iTotal) + " sent";
}

std::string AllSent(std::size_t iBytes) {
    return "All " + ByteCount(iBytes) + " sent";
}

std::string Received(std::size_t iBytes) {
    return "Received " + ByteCount(iBytes);
}

std::string FailureReason(const SocketFailure& failure, std::string_view sHost, int iPort) {
    switch (failure.kind) {
        case SocketFailure::kInvalidPort:
            return "Invalid port " + std::to_string(iPort);
        case SocketFailure::kSystemError:
            return std::strerror(failure.iError);
        case SocketFailure::kLookupFailed:
            // The resolver's own words ("Name or service not known") say it was the name.
            return gai_strerror(failure.iError);
        case SocketFailure::kLookupTimedOut:
            return "Looking up " + std::string(sHost) + " timed out";
        case SocketFailure::kLookupNotStarted:
            return std::string("Cannot look up the host name: ") + std::strerror(failure.iError);
    }
    return std::strerror(failure.iError);
}

}  // namespace words

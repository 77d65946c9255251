// A small echo service for the round-trip benchmarks: one connection at a time, echoes what it
// reads until the client closes or shuts down its side, then closes. It prints its port.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "bench/loopback_listener.h"

int main(int argc, char** argv) {
    const int listener = ListenOnLoopback(argc > 1 ? std::atoi(argv[1]) : 0, "echo_server");
    if (listener < 0) return 1;
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        char buffer[65536];
        for (ssize_t got; (got = read(client, buffer, sizeof buffer)) > 0;) {
            if (send(client, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) < 0) break;
        }
        close(client);
    }
}

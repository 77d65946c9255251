// A TLS echo service for the round-trip benchmarks: one connection at a time, it sends back the
// first thing it reads, then says close_notify and closes, so that clients which read until the
// service is done (openssl s_client, socat, ncat) end as soon as kelvaro does. It prints its port.
//   tls_echo_server CERTIFICATE.pem KEY.pem
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "bench/loopback_listener.h"

namespace {

void Serve(SSL_CTX* context, int client) {
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* const ssl = SSL_new(context);
    SSL_set_fd(ssl, client);
    char buffer[65536];
    if (SSL_accept(ssl) == 1) {
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got > 0 && SSL_write(ssl, buffer, got) == got) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tls_echo_server CERTIFICATE.pem KEY.pem\n", stderr);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(context, argv[1]) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, argv[2], SSL_FILETYPE_PEM) != 1) {
        ERR_print_errors_fp(stderr);
        return 1;
    }
    const int listener = ListenOnLoopback(0, "tls_echo_server");
    if (listener < 0) return 1;
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        Serve(context, client);
        close(client);
    }
}

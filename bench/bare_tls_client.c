/* The least a TLS client can do for one round trip, for the batch benchmark to measure against:
 * connect, the handshake with the certificate checked against the CA file and the address given,
 * write the text (and CR LF), read once, close. OpenSSL linked as a shared library, as
 * distributions have it; no C++ runtime to load. */
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include "bare_connect.h"

int main(int argc, char** argv) {
    if (argc < 5) return 2; /* address port ca-file text */
    const int fd = ConnectTo(argv[1], argv[2]);
    if (fd < 0) return 4;
    SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    if (context == NULL || SSL_CTX_load_verify_locations(context, argv[3], NULL) != 1) return 9;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NULL);
    SSL* const ssl = SSL_new(context);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), argv[1]);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) return 9;
    char buffer[65536];
    const size_t length = AsLine(argv[4], buffer, sizeof buffer);
    if (length == 0) return 2;
    if (SSL_write(ssl, buffer, (int)length) <= 0) return 1;
    const int got = SSL_read(ssl, buffer, sizeof buffer);
    SSL_shutdown(ssl);
    close(fd);
    return got > 0 ? 0 : 1;
}

/* What the bare clients share: the connection to address:port, and the text as one line. */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

/* A blocking TCP connection to the IPv4 address and port given as text; -1 when there is none. */
static int ConnectTo(const char* sAddress, const char* sPort) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(sPort));
    inet_pton(AF_INET, sAddress, &address.sin_addr);
    return connect(fd, (struct sockaddr*)&address, sizeof address) == 0 ? fd : -1;
}

/* sText and CR LF in buffer; its length, or 0 when it does not fit. */
static size_t AsLine(const char* sText, char* buffer, size_t size) {
    const size_t length = strlen(sText);
    if (length + 2 > size) return 0;
    memcpy(buffer, sText, length);
    buffer[length] = '\r';
    buffer[length + 1] = '\n';
    return length + 2;
}

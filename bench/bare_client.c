/* The least a client can do for one round trip, for the batch benchmark to measure against:
 * connect, write the text given (and CR LF) or standard input, read once, close. No checks beyond
 * what the measure needs, and no C++ runtime to load. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[2]));
    inet_pton(AF_INET, argv[1], &address.sin_addr);
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) return 4;
    char buffer[65536];
    size_t length = 0;
    if (argc > 3) {
        length = strlen(argv[3]);
        if (length > sizeof buffer - 2) return 2;
        memcpy(buffer, argv[3], length);
        buffer[length++] = '\r';
        buffer[length++] = '\n';
    } else {
        const ssize_t got = read(0, buffer, sizeof buffer);
        length = got > 0 ? (size_t)got : 0;
    }
    if (write(fd, buffer, length) != (ssize_t)length) return 1;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    return got > 0 ? 0 : 1;
}

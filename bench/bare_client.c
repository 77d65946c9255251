/* The least a client can do for one round trip, for the batch benchmark to measure against:
 * connect, write the text given (and CR LF) or standard input, read once, close. No checks beyond
 * what the measure needs, and no C++ runtime to load. */
#include <unistd.h>

#include "bare_connect.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int fd = ConnectTo(argv[1], argv[2]);
    if (fd < 0) return 4;
    char buffer[65536];
    size_t length = 0;
    if (argc > 3) {
        length = AsLine(argv[3], buffer, sizeof buffer);
        if (length == 0) return 2;
    } else {
        const ssize_t got = read(0, buffer, sizeof buffer);
        length = got > 0 ? (size_t)got : 0;
    }
    if (write(fd, buffer, length) != (ssize_t)length) return 1;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    return got > 0 ? 0 : 1;
}

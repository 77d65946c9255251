#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

// A pseudo-terminal for a program's standard input: what the test writes to its master is typed,
// a line going to the program when it ends, and Ctrl+D at the start of a line ends the input.
struct Terminal {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int slave = -1;
    Terminal() {
        grantpt(master);
        unlockpt(master);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        close(slave);
        close(master);
    }
    void Type(std::string_view keys) const { (void)!write(master, keys.data(), keys.size()); }
};

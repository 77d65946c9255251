#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs a program to its end with the given arguments and environment, capturing what it writes.
struct ProgramRun {
    int status = -1;  // the exit status, or -1 if it did not exit normally
    std::string out;
    std::string err;
};

namespace program_detail {

inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace program_detail

// Where the program's standard descriptors lead: a descriptor of the test's, kClosed, or by
// default /dev/null for input and pipes to out and err for output and error.
struct ProgramIo {
    static constexpr int kClosed = -2;
    int input = -1;
    int output = -1;
    int error = -1;
    bool bAlarmBlocked = false;  // started with SIGALRM blocked, as some parents leave it
    // Standard error a socket rather than a pipe, as the journal gives a program that a desktop
    // launcher starts; read into err all the same.
    bool bErrorToASocket = false;
};

namespace program_detail {

inline void Lead(posix_spawn_file_actions_t& actions, int fd, int given, int ours) {
    if (given == ProgramIo::kClosed) {
        posix_spawn_file_actions_addclose(&actions, fd);
    } else {
        posix_spawn_file_actions_adddup2(&actions, given >= 0 ? given : ours, fd);
    }
}

}  // namespace program_detail

inline ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments,
                             std::vector<std::string> environment = {"PATH=/usr/bin:/bin"},
                             ProgramIo io = {}) {
    using namespace program_detail;
    arguments.insert(arguments.begin(), program);
    int out[2];
    int err[2];
    ProgramRun run;
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    const int made = io.bErrorToASocket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, err)
                                        : pipe2(err, O_CLOEXEC);
    if (made != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (io.input == -1) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
        Lead(actions, 0, io.input, -1);
    }
    Lead(actions, 1, io.output, out[1]);
    Lead(actions, 2, io.error, err[1]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    if (io.bAlarmBlocked) sigaddset(&mask, SIGALRM);
    posix_spawnattr_setsigmask(&attributes, &mask);
    // SIGPIPE as a shell leaves it, whatever this test process does with it.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A session of its own, without the terminal the tests may have been started from: a run
    // that would ask at the terminal finds none, as under CI.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const auto argv = Pointers(arguments);
    const auto envp = Pointers(environment);
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    run.out = ReadAll(out[0]);
    run.err = ReadAll(err[0]);
    if (spawned != 0) return run;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

#pragma once

#include <fcntl.h>
#include <spawn.h>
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

// outputFd, when given, is the program's standard output instead of a pipe to out; inputFd its
// standard input instead of /dev/null.
inline ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments,
                             std::vector<std::string> environment = {"PATH=/usr/bin:/bin"},
                             int outputFd = -1, int inputFd = -1) {
    using namespace program_detail;
    arguments.insert(arguments.begin(), program);
    int out[2];
    int err[2];
    ProgramRun run;
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd >= 0 ? outputFd : out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (inputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    pid_t pid = 0;
    const auto argv = Pointers(arguments);
    const auto envp = Pointers(environment);
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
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

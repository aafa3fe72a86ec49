#pragma once

// A full disk for one test: the test's body runs in a child process whose files may not grow
// past a size, so the write that goes past it fails with "File too large".

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

// Runs body in a child process with files limited to maxFileBytes and returns the status the body
// returned, or -1 when the child ended by a signal (or could not be started).
inline int ExitStatusOnAFullDisk(rlim_t maxFileBytes, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == -1) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        const rlimit limit{maxFileBytes, maxFileBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace corvane::testing

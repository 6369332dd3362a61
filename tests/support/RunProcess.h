#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velk::test {

/// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1; ///< -1 when it did not exit normally
    int signal = 0;    ///< the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

/// A child process started by startProcess, its output not yet collected.
struct StartedProcess {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

/// Starts a program (argv[0] is its path) with no terminal, feeding `input` to its
/// standard input; `inChild` runs in the child just before the program (to set a
/// resource limit).
StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& input = {},
                            const std::function<void()>& inChild = {});

/// Collects the output of a started process and waits for it.
ProcessResult finishProcess(const StartedProcess& process);

/// startProcess and finishProcess in one.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});

} // namespace velk::test

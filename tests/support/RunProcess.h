#pragma once

#include <string>
#include <vector>

namespace velk::test {

/// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1; ///< -1 when it did not exit normally
    std::string out;
    std::string err;
};

/// Runs a program (argv[0] is its path) with no terminal, feeding `input` to its
/// standard input, and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});

} // namespace velk::test

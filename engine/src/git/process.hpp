#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::git {

// What a finished child process left behind.
struct CapturedOutput {
    std::string out;         // standard output, complete
    std::string err;         // standard error, complete
    bool succeeded = false;  // exited normally with status 0 (not killed by a signal)
    int exit_code = -1;      // the exit status; -1 when killed by a signal
};

// A run either produced output or failed in the system with an errno value.
struct CapturedRun {
    int error_number = 0;  // non-zero: the program could not be run or read (errno)
    CapturedOutput output;
};

// Runs `program` (a bare name looked up on PATH at call time) with `args` in
// `directory`, without a shell: stdin is the null device, stdout and stderr are drained
// concurrently, and SIGPIPE is back to its default in the child. The environment is
// passed on unchanged. Callers must have refused NUL bytes already.
CapturedRun run_captured(std::string_view program, const std::vector<std::string>& args,
                         const std::string& directory);

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace tarvelline::git

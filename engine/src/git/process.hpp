#pragma once
#include <chrono>
#include <cstdint>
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

// A run either produced output, failed in the system with an errno value, or was
// ended at its deadline.
struct CapturedRun {
    int error_number = 0;    // non-zero: the program could not be run or read (errno)
    bool timed_out = false;  // ended at its deadline; the output is empty
    CapturedOutput output;
};

// The bounds of one child. The child leads a process group of its own, which
// every process it starts joins: the whole group is ended with SIGKILL when the
// child has not exited within `deadline`, and once it has exited (nothing it
// started outlives it). The child and everything it starts may not grow its
// data (heap and every private writable mapping, RLIMIT_DATA) beyond
// `data_limit` bytes: an allocation past it fails in that process.
struct ChildLimits {
    std::chrono::milliseconds deadline;
    std::uint64_t data_limit;
};

// Runs `program` (a bare name looked up on PATH at call time) with `args` in
// `directory`, without a shell, within `limits`: stdin is the null device, stdout
// and stderr are drained concurrently, and SIGPIPE is back to its default in the
// child. The environment is passed on, with each "NAME=value" of
// `environment_overrides` in place of any variable of that name. Callers must have
// refused NUL bytes already.
CapturedRun run_captured(std::string_view program, const std::vector<std::string>& args,
                         const std::string& directory, const ChildLimits& limits,
                         const std::vector<std::string>& environment_overrides = {});

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace tarvelline::git

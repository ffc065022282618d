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

// Why a run was ended before it finished.
enum class Stopped : std::uint8_t {
    No,
    AtDeadline,  // it ran for its whole deadline
    Idle,        // its group used no processor time for the idle limit
    Interrupted, // the caller's interruption asked it to stop (see Interruption)
};

// A run either produced output, failed in the system with an errno value, or was
// stopped (and then its output is empty).
struct CapturedRun {
    int error_number = 0;  // non-zero: the program could not be run or read (errno)
    Stopped stopped = Stopped::No;
    CapturedOutput output;
};

// The bounds of one child. The child leads a process group of its own, which
// every process it starts joins. The whole group is ended with SIGKILL when the
// child has not exited within `deadline`, when the group has used no processor
// time at all for `idle_limit` (waiting on a FIFO, say: a process at work
// never goes that long without a clock tick), and once the child has exited
// (nothing it started outlives it). The processor time is read from /proc every
// idle_limit / 2, 2 seconds at most; when it cannot be read, the group counts as
// idle. The child and everything it starts may not grow its data (heap and every
// private writable mapping, RLIMIT_DATA) beyond `data_limit` bytes: an
// allocation past it fails in that process.
struct ChildLimits {
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds idle_limit;
    std::uint64_t data_limit;
};

// Runs `program` (a bare name looked up on PATH at call time) with `args` in
// `directory`, without a shell, within `limits`: stdin is the null device, stdout
// and stderr are drained concurrently, and SIGPIPE is back to its default in the
// child. The environment is passed on, with each "NAME=value" of
// `environment_overrides` in place of any variable of that name, without the
// variable that a bare "NAME" there names, and with the mark that ends the
// child's group when this process ends (caller_mark). While the child runs, the
// interruption of this thread (current_interruption) is asked at least every
// kInterruptPoll; once it is raised the group is ended and the run stopped as
// Interrupted, and a run begun after that does not start; the first run's wait
// for the watcher to start (at most kWatcherStartLimit) answers it as well.
// Callers must have refused NUL bytes already.
CapturedRun run_captured(std::string_view program, const std::vector<std::string>& args,
                         const std::string& directory, const ChildLimits& limits,
                         const std::vector<std::string>& environment_overrides = {});

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace tarvelline::git

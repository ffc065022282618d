#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "git/command.hpp"
#include "git/configured_programs.hpp"
#include "git/error.hpp"

namespace tarvelline::git {

// Runs `git` (looked up on PATH at call time) with the arguments of `command` in
// `directory` and gives its standard output, complete and unchanged. The work tree
// is `directory` and the repository its .git, whatever the configuration or the
// caller's environment say (see pin_to_root and kRepositoryLocalVariables). No
// program named by the configuration of the
// repository or of its submodules runs, and git reads no FIFO, device or socket
// that they name or plant: read_program_guard reads the configuration first, every
// command then gets its options before the subcommand, diff, log and show get
// `--no-ext-diff --no-textconv --submodule=short` (no diff runs inside a
// submodule), blame gets `--no-textconv`. Git runs within kGitIdleLimit,
// kGitDeadline and kGitDataLimit, and ends with all it started soon after this
// process ends, however it ends (see caller_mark). Failures:
//   - a NUL byte in the directory or an argument: CommandFailed "nul byte found in
//     provided data", and no process starts;
//   - a refused revision (see GitCommand): CommandFailed, and no process starts;
//   - git cannot be started, read or waited for: CommandFailed "<reason> (os error N)";
//   - the configuration cannot be read, names a driver or protocol that cannot be
//     overridden, or the repository holds or includes a special file where git
//     reads text: CommandFailed (git's standard error, or the refusal), and the
//     command does not run;
//   - git, with all it started, used no processor time for kGitIdleLimit:
//     CommandFailed "git <subcommand> was stopped: it used no processor time for 60
//     seconds"; or it did not finish within kGitDeadline: CommandFailed "git
//     <subcommand> was stopped: it did not finish within 1200 seconds"; either way
//     everything it started is ended;
//   - the interruption of the calling thread was raised (see Interruption): CommandFailed
//     "git <subcommand> was interrupted" (the subcommand may be one that reads the
//     configuration), with everything git started ended;
//   - git exits non-zero or is killed: CommandFailed with its whole standard error
//     (invalid UTF-8 replaced by U+FFFD, not trimmed); its output is discarded. Git
//     reaching kGitDataLimit fails this way, with its own "Out of memory" message;
//   - the output is not valid UTF-8: Parse with the decoding error.
// The standard error of a successful run is discarded.
GitResult<std::string> run_git(std::string_view directory, const GitCommand& command);

// As above, with a guard that read_program_guard gave for `directory` in place of
// reading it again: for the several commands of one operation. A command that
// looks into submodules under a guard that does not cover them reads again.
GitResult<std::string> run_git(std::string_view directory, const GitCommand& command, const ProgramGuard& guard);

}  // namespace tarvelline::git

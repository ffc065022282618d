#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "git/command.hpp"
#include "git/error.hpp"

namespace tarvelline::git {

// Runs `git` (looked up on PATH at call time) with the arguments of `command` in
// `directory` and gives its standard output, complete and unchanged. No program
// named by the repository's configuration runs: `git config` first reads which
// filter drivers and protocols the configuration names, every command then gets
// the options of program_guard_options before its subcommand, diff, log and show
// get `--no-ext-diff --no-textconv`, blame gets `--no-textconv`. Failures:
//   - a NUL byte in the directory or an argument: CommandFailed "nul byte found in
//     provided data", and no process starts;
//   - a refused revision (see GitCommand): CommandFailed, and no process starts;
//   - git cannot be started, read or waited for: CommandFailed "<reason> (os error N)";
//   - the configuration cannot be read, or names a driver or protocol that cannot be
//     overridden: CommandFailed (git's standard error, or the refusal), and the
//     command does not run;
//   - git exits non-zero or is killed: CommandFailed with its whole standard error
//     (invalid UTF-8 replaced by U+FFFD, not trimmed); its output is discarded;
//   - the output is not valid UTF-8: Parse with the decoding error.
// The standard error of a successful run is discarded.
GitResult<std::string> run_git(std::string_view directory, const GitCommand& command);

// As above, with the options that read_program_guard gave for `directory` in place
// of reading them again: for the several commands of one operation.
GitResult<std::string> run_git(std::string_view directory, const GitCommand& command,
                               std::vector<std::string> guard);

}  // namespace tarvelline::git

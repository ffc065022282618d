#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "git/error.hpp"
#include "git/process.hpp"

namespace tarvelline::git {

// Every git child is ended, with all it started, once it and they have used no
// processor time for this long: a git waiting on a FIFO or a device fails well
// within two minutes, while one at work, however long, is never idle that long.
inline constexpr std::chrono::seconds kGitIdleLimit{60};

// And once it has run this long, whatever it does: ordinary work on the largest
// histories takes a few minutes at the most.
inline constexpr std::chrono::seconds kGitDeadline{1200};

// No git child, nor anything it starts, may grow its data past this: git reading
// an endless file fails instead of taking the machine's memory. Git maps its
// pack files read-only, which does not count.
inline constexpr std::uint64_t kGitDataLimit = std::uint64_t{4} << 30;

// How a git child is pinned to the repository directory the caller named: its
// work tree is that directory (whatever core.worktree or GIT_WORK_TREE says), and
// git looks for the repository in that directory only, never in a parent (a
// ceiling at the parent of its real path). `directory` must hold no NUL byte.
struct RootPinning {
    std::vector<std::string> options;      // before the subcommand
    std::vector<std::string> environment;  // NAME=value, in place of the caller's
};
RootPinning pin_to_root(std::string_view directory);

// Runs git with `args` in `directory`, pinned by `pinning`, within `limits`.
// `subcommand` names the command in the error of a run that was stopped. Failures:
//   - git cannot be started, read or waited for: CommandFailed "<reason> (os error N)";
//   - git was idle too long: CommandFailed "git <subcommand> was stopped: it used no
//     processor time for <N> seconds" (60 under kGitIdleLimit);
//   - git did not finish in time: CommandFailed "git <subcommand> was stopped: it did
//     not finish within <N> seconds" (1200 under kGitDeadline).
//   - the caller's interruption was raised (see Interruption): CommandFailed "git
//     <subcommand> was interrupted".
// Any other ending, a non-zero exit included, is the caller's to read.
GitResult<CapturedOutput> run_git_child(std::string_view directory, const std::vector<std::string>& args,
                                        std::string_view subcommand, const RootPinning& pinning,
                                        const ChildLimits& limits = {kGitDeadline, kGitIdleLimit, kGitDataLimit});

}  // namespace tarvelline::git

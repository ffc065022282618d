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

// The variables that git itself lists as local to one repository (`git rev-parse
// --local-env-vars`): each names a git directory, work tree, index, object store,
// settings or history rewrite of some repository. A caller inside another
// repository's hook has them set for that one, so no git child inherits them: a
// run describes the repository that was named, whatever the caller's environment.
inline constexpr const char* kRepositoryLocalVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY", "GIT_DIR", "GIT_WORK_TREE", "GIT_IMPLICIT_WORK_TREE", "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE", "GIT_NO_REPLACE_OBJECTS", "GIT_REPLACE_REF_BASE", "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX", "GIT_SHALLOW_FILE", "GIT_COMMON_DIR",
};

// How a git child is pinned to the repository directory the caller named: its
// work tree is that directory (whatever core.worktree says), and its repository
// the .git entry there (a directory, or a file that names one, as in linked work
// trees and submodules), never one found in a parent, even when that .git is
// broken. `directory` must hold no NUL byte.
struct RootPinning {
    std::vector<std::string> options;      // before the subcommand
    std::vector<std::string> environment;  // NAME=value, in place of the caller's
};
RootPinning pin_to_root(std::string_view directory);

// Runs git with `args` in `directory`, pinned by `pinning`, within `limits`, with
// none of kRepositoryLocalVariables.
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

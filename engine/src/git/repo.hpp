#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/changes.hpp"
#include "git/command.hpp"
#include "git/configured_programs.hpp"
#include "git/error.hpp"
#include "git/history.hpp"
#include "git/unified_diff.hpp"

namespace tarvelline::git {

// A diff for parse_unified_diff: `context` lines of context as git's option
// gives it ("-U3", "--unified=N"), and file headers and lines as the parser
// reads them whatever the configuration says (diff.noprefix or
// diff.mnemonicPrefix would change the "a/" and "b/" of the headers,
// color.ui=always would wrap every line in escape sequences).
GitCommand hunks_command(std::string_view context = "-U3");

// A git repository, known only by its directory as the caller gave it (not made
// absolute or resolved). Holds no other state than, in a handle from
// sharing_one_configuration_read, what one reading of the configuration gave:
// every operation runs git again.
//
// Revisions given to an operation may not begin with "-" (CommandFailed), and neither
// revisions nor paths can ever act as git options (see GitCommand).
class GitRepo {
public:
    const std::string& path() const noexcept { return path_; }

    // Runs git in this repository (see run_git).
    GitResult<std::string> run(const GitCommand& command) const;

    // A handle on the same directory whose runs share one reading of the
    // configuration (see read_program_guard), of its submodules' too when
    // `submodules` (for commands that look into them): for the several git
    // commands of one operation. When that reading fails, the handle reads again
    // at each run, so that the failure comes from the run that would have
    // reported it anyway.
    GitRepo sharing_one_configuration_read(bool submodules = false) const;

    // The output of `rev-parse --abbrev-ref HEAD`, trimmed ("HEAD" when detached).
    GitResult<std::string> current_branch() const;
    // The output of `rev-parse HEAD`, trimmed.
    GitResult<std::string> current_commit() const;
    // Working tree and index state; untracked files count as Added.
    GitResult<std::vector<FileChange>> status() const;
    // Files changed between two revisions, with line counts.
    GitResult<std::vector<FileChange>> diff_files(std::string_view from_ref, std::string_view to_ref) const;
    // The newest `count` commits, newest first.
    GitResult<std::vector<CommitInfo>> log(std::uint64_t count) const;
    // The newest `count` commits that touched `file`, following renames.
    GitResult<std::vector<CommitInfo>> file_log(std::string_view file, std::uint64_t count) const;
    // Commit, author and date of every line of `file`.
    GitResult<std::vector<BlameLine>> blame(std::string_view file) const;
    // Tracked paths, one per line of `git ls-files`.
    GitResult<std::vector<std::string>> ls_files() const;
    // `git diff A B -- P`, unchanged.
    GitResult<std::string> diff_content(std::string_view from_ref, std::string_view to_ref,
                                        std::string_view file) const;
    // `git diff HEAD -- P`, unchanged.
    GitResult<std::string> uncommitted_diff(std::string_view file) const;
    // `git diff HEAD`, unchanged.
    GitResult<std::string> all_uncommitted_diffs() const;
    // True when `git status --porcelain -- P` prints anything but white space.
    GitResult<bool> has_changes(std::string_view file) const;
    // The newest commit that touched `file`; Parse "No commits found" when none did.
    GitResult<CommitInfo> last_modified_commit(std::string_view file) const;
    // Number of commits touching `file` in the last `days` days (`log --oneline` lines);
    // every commit when that reaches before 1970.
    GitResult<std::uint64_t> file_change_frequency(std::string_view file, std::uint32_t days) const;
    // The content of `file` at `git_ref` (`git show G:P`), unchanged.
    GitResult<std::string> file_at_ref(std::string_view file, std::string_view git_ref) const;
    // Hunks of `git diff -U3 A B [-- P]`. The hunk readers turn colour off and name
    // the header prefixes "a/" and "b/", whatever the configuration says.
    GitResult<std::vector<DiffHunk>> diff_hunks(std::string_view from_ref, std::string_view to_ref,
                                                std::optional<std::string_view> file = std::nullopt) const;
    // Hunks of the working tree and index against HEAD.
    GitResult<std::vector<DiffHunk>> uncommitted_hunks(std::optional<std::string_view> file = std::nullopt) const;
    // Hunks of the index against HEAD.
    GitResult<std::vector<DiffHunk>> staged_hunks(std::optional<std::string_view> file = std::nullopt) const;

private:
    friend GitResult<GitRepo> open_git_repo(std::string_view path);
    explicit GitRepo(std::string path) : path_(std::move(path)) {}

    std::string path_;
    std::shared_ptr<const ProgramGuard> guard_;  // null: read at each run
};

// Opens `path` when `path`/.git (a directory or a file, links followed) can be
// stat'ed; otherwise NotARepository. Parents are not searched, and git is not asked.
GitResult<GitRepo> open_git_repo(std::string_view path);

}  // namespace tarvelline::git

/*
 * Opens a repository by path and runs git commands in it, each public method building one
 * GitCommand, running it through run and handing its output to a parser with read_output. A
 * GitRepo may carry a ProgramGuard, read once by read_program_guard and held through a shared
 * pointer, so that every copy made by sharing_one_configuration_read passes the same guard to
 * run_git. Methods that run git several times, such as diff_files, work on such a copy so that the
 * configuration is read only once for all of their runs.
 */
#include "git/repo.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <utility>

#include "git/configured_programs.hpp"
#include "git/runner.hpp"
#include "git/text.hpp"
#include "text/white_space.hpp"

namespace tarvelline::git {

GitResult<GitRepo> open_git_repo(std::string_view path) {
    // A NUL would cut the path short and stat some other directory.
    if (path.find('\0') != std::string_view::npos) return GitError::not_a_repository();
    std::string dot_git(path);
    // "repo" and "repo/" both become "repo/.git"; an empty path becomes ".git", taken from the
    // working directory.
    if (!dot_git.empty() && dot_git.back() != '/') dot_git += '/';
    dot_git += ".git";
    struct stat st {};
    // stat follows links and accepts a .git file as well as a directory, so a gitfile or a linked
    // work tree opens too.
    if (::stat(dot_git.c_str(), &st) != 0) return GitError::not_a_repository();
    return GitRepo(std::string(path));
}

GitResult<std::string> GitRepo::run(const GitCommand& command) const {
    // Without a guard, run_git is called without one.
    return guard_ ? run_git(path_, command, *guard_) : run_git(path_, command);
}

GitRepo GitRepo::sharing_one_configuration_read(bool submodules) const {
    GitRepo shared = *this;
    // The copy keeps its guard when that guard already covers submodules or none were asked for; a
    // path with a NUL gets no guard read.
    if ((shared.guard_ && (shared.guard_->covers_submodules || !submodules)) || path_.find('\0') != std::string::npos)
        return shared;
    // When read_program_guard fails, the copy carries no guard and runs unguarded, like the
    // original.
    if (auto guard = read_program_guard(path_, submodules))
        shared.guard_ = std::make_shared<const ProgramGuard>(std::move(guard).value());
    return shared;
}

namespace {

// Applies `read` to the output of a successful run.
template <class Read>
auto read_output(GitResult<std::string> output, Read read) -> GitResult<decltype(read(std::string_view{}))> {
    if (!output) return output.error();
    return read(std::string_view(output.value()));
}

GitCommand log_command(std::uint64_t count) {
    GitCommand command("log");
    // A count of 5 gives "-5", git's short form of a commit limit.
    std::string limit = "-";
    limit += std::to_string(count);
    command.arg(limit).arg(kLogFormat).arg(kLogDate);
    return command;
}


// Strips the newline that rev-parse prints after its answer.
std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

}  // namespace

GitResult<std::string> GitRepo::current_branch() const {
    return read_output(run(GitCommand("rev-parse").arg("--abbrev-ref").arg("HEAD")), trimmed);
}

GitResult<std::string> GitRepo::current_commit() const {
    return read_output(run(GitCommand("rev-parse").arg("HEAD")), trimmed);
}

GitResult<std::vector<FileChange>> GitRepo::status() const {
    return read_output(run(GitCommand("status").arg("--porcelain")), parse_status);
}

GitResult<std::vector<FileChange>> GitRepo::diff_files(std::string_view from_ref, std::string_view to_ref) const {
    // Both diffs run on one copy, so its configuration is read once rather than once per run.
    const GitRepo shared = sharing_one_configuration_read();
    auto name_status = shared.run(GitCommand("diff").arg("--name-status").revision(from_ref).revision(to_ref));
    if (!name_status) return name_status.error();
    auto numstat = shared.run(GitCommand("diff").arg("--numstat").revision(from_ref).revision(to_ref));
    if (!numstat) return numstat.error();
    // The per-file statuses and the line counts are joined by parse_diff_files.
    return parse_diff_files(name_status.value(), numstat.value());
}

GitResult<std::vector<CommitInfo>> GitRepo::log(std::uint64_t count) const {
    return read_output(run(log_command(count)), parse_log);
}

GitResult<std::vector<CommitInfo>> GitRepo::file_log(std::string_view file, std::uint64_t count) const {
    return read_output(run(log_command(count).arg("--follow").path(file)), parse_log);
}

GitResult<std::vector<BlameLine>> GitRepo::blame(std::string_view file) const {
    return read_output(run(GitCommand("blame").arg("--porcelain").path(file)), parse_blame);
}

GitResult<std::vector<std::string>> GitRepo::ls_files() const {
    return read_output(run(GitCommand("ls-files")), parse_ls_files);
}

GitResult<std::string> GitRepo::diff_content(std::string_view from_ref, std::string_view to_ref,
                                             std::string_view file) const {
    return run(GitCommand("diff").revision(from_ref).revision(to_ref).path(file));
}

GitResult<std::string> GitRepo::uncommitted_diff(std::string_view file) const {
    return run(GitCommand("diff").revision("HEAD").path(file));
}

GitResult<std::string> GitRepo::all_uncommitted_diffs() const {
    return run(GitCommand("diff").revision("HEAD"));
}

GitResult<bool> GitRepo::has_changes(std::string_view file) const {
    return read_output(run(GitCommand("status").arg("--porcelain").path(file)),
                       [](std::string_view out) { return !text::trim_white_space(out).empty(); });
}

GitResult<CommitInfo> GitRepo::last_modified_commit(std::string_view file) const {
    auto commits = file_log(file, 1);
    if (!commits) return commits.error();
    // A file with no history yields an empty log, reported as a parse error rather than an empty
    // result.
    if (commits.value().empty()) return GitError::parse("No commits found");
    return std::move(commits.value().front());
}

GitResult<std::uint64_t> GitRepo::file_change_frequency(std::string_view file, std::uint32_t days) const {
    GitCommand command("log");
    // Git reads a time before 1970 as no time at all, or as one far ahead, and
    // counts next to nothing: a window reaching back that far counts every commit.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // days = 30 asks for 2,592,000 seconds, far below now, so --since is added; a window reaching
    // before 1970 adds no --since and counts every commit. The product fits easily in 64 bits: a
    // uint32 times 86400 stays below 4e14.
    if (std::int64_t{days} * 86400 <= now) command.arg("--since=" + std::to_string(days) + " days ago");
    command.arg("--oneline").arg("--follow").path(file);
    // --oneline prints one line per commit, so the line count is the commit count.
    return read_output(run(command), [](std::string_view out) { return std::uint64_t{count_lines(out)}; });
}

GitResult<std::string> GitRepo::file_at_ref(std::string_view file, std::string_view git_ref) const {
    std::string object(git_ref);
    object += ':';
    object += file;
    return run(GitCommand("show").revision(object));
}

GitCommand hunks_command(std::string_view context) {
    GitCommand command("diff");
    // Colour is switched off and the a/ and b/ prefixes are pinned whatever the configuration
    // says, so parse_unified_diff always sees the same header form.
    command.arg(context).arg("--no-color").arg("--src-prefix=a/").arg("--dst-prefix=b/");
    return command;
}

GitResult<std::vector<DiffHunk>> GitRepo::diff_hunks(std::string_view from_ref, std::string_view to_ref,
                                                     std::optional<std::string_view> file) const {
    GitCommand command = hunks_command();
    command.revision(from_ref).revision(to_ref);
    if (file) command.path(*file);
    return read_output(run(command), parse_unified_diff);
}

GitResult<std::vector<DiffHunk>> GitRepo::uncommitted_hunks(std::optional<std::string_view> file) const {
    GitCommand command = hunks_command();
    command.revision("HEAD");
    if (file) command.path(*file);
    return read_output(run(command), parse_unified_diff);
}

GitResult<std::vector<DiffHunk>> GitRepo::staged_hunks(std::optional<std::string_view> file) const {
    GitCommand command = hunks_command();
    // --staged compares the index with HEAD, unlike uncommitted_hunks, which compares the work
    // tree with HEAD.
    command.arg("--staged");
    if (file) command.path(*file);
    return read_output(run(command), parse_unified_diff);
}

}  // namespace tarvelline::git

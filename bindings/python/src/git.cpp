// is_git_repo and the GitRepo methods.
#include <sys/stat.h>

#include "classes/git_repo_object.hpp"
#include "frame/entry.hpp"
#include "frame/interruptible.hpp"
#include "frame/results.hpp"
#include "functions.hpp"
#include "git/changes.hpp"
#include "git/history.hpp"
#include "git/unified_diff.hpp"

namespace tarvelline::py {
namespace {

// path joined with ".git": one separator, and "" gives the relative ".git".
std::string git_entry_path(const std::string& path) {
    // An empty path means the current directory, so the entry is the relative ".git". A trailing
    // slash is not doubled: "repo/" and "repo" both give "repo/.git".
    if (path.empty()) return ".git";
    return path.back() == '/' ? path + ".git" : path + "/.git";
}

// The spec is a template argument of function_def, so it needs static storage; "path" names the
// argument in messages and as a keyword.
constexpr const char* kParams[] = {"path"};
constexpr FunctionSpec kSpec{"is_git_repo", nullptr, kParams, 1};

Ref is_git_repo_body(const Arguments& args) {
    // Converting first means a non-text argument raises TypeError naming 'path' before the
    // filesystem is touched.
    const std::string path = args.text(0);
    struct stat info {};
    // A path holding U+0000 gives False instead of being cut short at the NUL. stat succeeds for a
    // .git directory and a .git file alike, and any stat failure gives False, never an exception.
    return py_bool(path_is_clean(path) && ::stat(git_entry_path(path).c_str(), &info) == 0);
}

// Only the git error's message reaches Python, as the one argument of TarvellineError.
[[noreturn]] void git_error_to_py(const git::GitError& error) { raise_tarvelline_error(error.message()); }

template <class T>
T git_value(git::GitResult<T>&& result) {
    // Raises before value() is taken, so value() is only read from a successful result.
    if (!result.ok()) git_error_to_py(result.error());
    return std::move(result).value();
}

void set_paths_and_status(PyObject* d, const git::FileChange& change) {
    set_dict_str(d, "path", change.path);
    // old_path is set only when the change carries one; otherwise the key is left out, not set to
    // None.
    if (change.old_path) set_dict_str(d, "old_path", *change.old_path);
    set_dict_str(d, "status", git::change_type_name(change.status));
}

Ref status_entry_dict(const git::FileChange& change) {
    Ref d = new_dict();
    set_paths_and_status(d.get(), change);
    return d;
}

Ref changed_file_dict(const git::FileChange& change) {
    Ref d = new_dict();
    set_paths_and_status(d.get(), change);
    set_dict_u32(d.get(), "additions", change.additions);
    set_dict_u32(d.get(), "deletions", change.deletions);
    return d;
}

Ref commit_dict(const git::CommitInfo& commit) {
    Ref d = new_dict();
    set_dict_str(d.get(), "hash", commit.hash);
    set_dict_str(d.get(), "short_hash", commit.short_hash);
    set_dict_str(d.get(), "author", commit.author);
    set_dict_str(d.get(), "email", commit.email);
    set_dict_str(d.get(), "date", commit.date);
    set_dict_str(d.get(), "message", commit.message);
    return d;
}

Ref blame_line_dict(const git::BlameLine& line) {
    Ref d = new_dict();
    set_dict_str(d.get(), "commit", line.commit);
    set_dict_str(d.get(), "author", line.author);
    set_dict_str(d.get(), "date", line.date);
    set_dict_u32(d.get(), "line_number", line.line_number);
    return d;
}

Ref hunk_line_dict(const git::DiffLine& line) {
    Ref d = new_dict();
    set_dict_str(d.get(), "change_type", git::diff_line_kind_name(line.change_type));
    // A missing line number leaves its key out of the dict rather than storing None.
    if (line.old_line) set_dict_u32(d.get(), "old_line", *line.old_line);
    if (line.new_line) set_dict_u32(d.get(), "new_line", *line.new_line);
    set_dict_str(d.get(), "content", line.content);
    return d;
}

Ref hunk_dict(const git::DiffHunk& hunk) {
    Ref d = new_dict();
    set_dict_u32(d.get(), "old_start", hunk.old_start);
    set_dict_u32(d.get(), "old_count", hunk.old_count);
    set_dict_u32(d.get(), "new_start", hunk.new_start);
    set_dict_u32(d.get(), "new_count", hunk.new_count);
    set_dict_str(d.get(), "header", hunk.header);
    // The list of line dicts is built in full first; the temporary Ref drops its reference once
    // the dict holds its own.
    set_dict_object(d.get(), "lines", new_list_exact(hunk.lines, hunk_line_dict).get());
    return d;
}

template <class Record, class Convert>
Ref records(git::GitResult<std::vector<Record>>&& result, Convert convert) {
    // A failed result raises TarvellineError here; on success each record is converted in order
    // into a list of exact length.
    const std::vector<Record> values = git_value(std::move(result));
    return new_list_exact(values, convert);
}

Ref text_result(git::GitResult<std::string>&& result) { return py_text(git_value(std::move(result))); }

}  // namespace

// A path holding U+0000 is refused with the same not-a-repository message that git gives, so that
// message always follows the same prefix.
GitRepoState open_git_repo_state(std::string path) {
    if (!path_is_clean(path)) raise_tarvelline_error("Failed to open git repo: " + git::GitError::not_a_repository().message());
    auto opened = git::open_git_repo(path);
    if (!opened.ok()) raise_tarvelline_error("Failed to open git repo: " + opened.error().message());
    return GitRepoState{std::move(opened).value()};
}

// Every query runs git without the interpreter lock: the object never changes
// after it is opened, so calls from several threads run side by side.

Ref git_current_branch(const GitRepoState& s) {
    // git runs without the lock; the returned text becomes a Python str only after the lock is
    // held again, as without_interpreter_lock requires.
    return text_result(run_git_unlocked([&] { return s.repo.current_branch(); }));
}

Ref git_current_commit(const GitRepoState& s) {
    return text_result(run_git_unlocked([&] { return s.repo.current_commit(); }));
}

Ref git_status(const GitRepoState& s) {
    return records(run_git_unlocked([&] { return s.repo.status(); }), status_entry_dict);
}

Ref git_diff_files(const GitRepoState& s, const Arguments& args) {
    // Both refs are converted while the lock is held, because the unlocked work may not touch
    // Python objects; the lambda captures these strings by reference, and they outlive the call.
    const std::string from_ref = args.text(0);
    const std::string to_ref = args.text(1);
    return records(run_git_unlocked([&] { return s.repo.diff_files(from_ref, to_ref); }), changed_file_dict);
}

Ref git_log(const GitRepoState& s, const Arguments& args) {
    // count is 10 when not given; a negative or too-large value raises OverflowError naming the
    // argument.
    const std::uint64_t count = args.u64(0, 10);
    return records(run_git_unlocked([&] { return s.repo.log(count); }), commit_dict);
}

Ref git_file_log(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    const std::uint64_t count = args.u64(1, 10);
    return records(run_git_unlocked([&] { return s.repo.file_log(path, count); }), commit_dict);
}

Ref git_blame(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    return records(run_git_unlocked([&] { return s.repo.blame(path); }), blame_line_dict);
}

Ref git_ls_files(const GitRepoState& s) {
    // ls_files yields plain strings, so they become a list of str with no per-record dicts.
    return text_list(git_value(run_git_unlocked([&] { return s.repo.ls_files(); })));
}

Ref git_diff_content(const GitRepoState& s, const Arguments& args) {
    const std::string from_ref = args.text(0);
    const std::string to_ref = args.text(1);
    const std::string path = args.text(2);
    return text_result(run_git_unlocked([&] { return s.repo.diff_content(from_ref, to_ref, path); }));
}

Ref git_uncommitted_diff(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    return text_result(run_git_unlocked([&] { return s.repo.uncommitted_diff(path); }));
}

Ref git_all_uncommitted_diffs(const GitRepoState& s) {
    return text_result(run_git_unlocked([&] { return s.repo.all_uncommitted_diffs(); }));
}

Ref git_has_changes(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    return py_bool(git_value(run_git_unlocked([&] { return s.repo.has_changes(path); })));
}

Ref git_last_modified_commit(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    // The single commit becomes a dict of the same shape as each log entry.
    return commit_dict(git_value(run_git_unlocked([&] { return s.repo.last_modified_commit(path); })));
}

Ref git_file_change_frequency(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    // days is 30 when not given; a value beyond 32 bits raises OverflowError.
    const std::uint32_t days = args.u32(1, 30);
    return py_u64(git_value(run_git_unlocked([&] { return s.repo.file_change_frequency(path, days); })));
}

Ref git_file_at_ref(const GitRepoState& s, const Arguments& args) {
    const std::string path = args.text(0);
    const std::string git_ref = args.text(1);
    return text_result(run_git_unlocked([&] { return s.repo.file_at_ref(path, git_ref); }));
}

Ref git_diff_hunks(const GitRepoState& s, const Arguments& args) {
    const std::string from_ref = args.text(0);
    const std::string to_ref = args.text(1);
    const std::optional<std::string> path = args.optional_text(2);
    // The view points into path, which lives until the method returns, so it stays valid while git
    // runs; an absent argument passes nullopt.
    const std::optional<std::string_view> file = path ? std::optional<std::string_view>(*path) : std::nullopt;
    return records(run_git_unlocked([&] { return s.repo.diff_hunks(from_ref, to_ref, file); }), hunk_dict);
}

Ref git_uncommitted_hunks(const GitRepoState& s, const Arguments& args) {
    const std::optional<std::string> path = args.optional_text(0);
    const std::optional<std::string_view> file = path ? std::optional<std::string_view>(*path) : std::nullopt;
    return records(run_git_unlocked([&] { return s.repo.uncommitted_hunks(file); }), hunk_dict);
}

Ref git_staged_hunks(const GitRepoState& s, const Arguments& args) {
    const std::optional<std::string> path = args.optional_text(0);
    const std::optional<std::string_view> file = path ? std::optional<std::string_view>(*path) : std::nullopt;
    return records(run_git_unlocked([&] { return s.repo.staged_hunks(file); }), hunk_dict);
}

// The first docstring line followed by "--" is the text signature Python reads for introspection.
const PyMethodDef kIsGitRepoFunction = function_def<kSpec, is_git_repo_body>(
    "is_git_repo(path)\n--\n\n"
    "Check if a path is a git repository\n\n"
    "True when the path has a .git entry (a directory, or a file as in work trees and submodules).\n\n"
    "Args:\n"
    "    path: Path to check\n\n"
    "Returns:\n"
    "    True or False; never raises for a missing path\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.is_git_repo(\"/path/to/repo\")");

}  // namespace tarvelline::py

// is_git_repo and the GitRepo methods.
#include <sys/stat.h>

#include "classes/git_repo_object.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// path joined with ".git": one separator, and "" gives the relative ".git".
std::string git_entry_path(const std::string& path) {
    if (path.empty()) return ".git";
    return path.back() == '/' ? path + ".git" : path + "/.git";
}

bool has_git_entry(const std::string& path) {
    if (!path_is_clean(path)) return false;
    struct stat info {};
    return ::stat(git_entry_path(path).c_str(), &info) == 0;
}

constexpr const char* kParams[] = {"path"};
constexpr FunctionSpec kSpec{"is_git_repo", nullptr, kParams, 1};

Ref is_git_repo_body(const Arguments& args) { return py_bool(has_git_entry(args.text(0))); }

[[noreturn]] void git_not_available(const char* method) {
    raise(not_implemented_error, std::string("GitRepo.") + method + "() is not available in this build yet");
}

}  // namespace

GitRepoState open_git_repo_state(std::string path) {
    if (!has_git_entry(path)) raise_tarvelline_error("Failed to open git repo: Not a git repository");
    return GitRepoState{std::move(path)};
}

Ref git_current_branch(const GitRepoState&) { git_not_available("current_branch"); }
Ref git_current_commit(const GitRepoState&) { git_not_available("current_commit"); }
Ref git_status(const GitRepoState&) { git_not_available("status"); }
Ref git_diff_files(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.text(1);
    git_not_available("diff_files");
}
Ref git_log(const GitRepoState&, const Arguments& args) {
    args.u64(0, 10);
    git_not_available("log");
}
Ref git_file_log(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.u64(1, 10);
    git_not_available("file_log");
}
Ref git_blame(const GitRepoState&, const Arguments& args) {
    args.text(0);
    git_not_available("blame");
}
Ref git_ls_files(const GitRepoState&) { git_not_available("ls_files"); }
Ref git_diff_content(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.text(1);
    args.text(2);
    git_not_available("diff_content");
}
Ref git_uncommitted_diff(const GitRepoState&, const Arguments& args) {
    args.text(0);
    git_not_available("uncommitted_diff");
}
Ref git_all_uncommitted_diffs(const GitRepoState&) { git_not_available("all_uncommitted_diffs"); }
Ref git_has_changes(const GitRepoState&, const Arguments& args) {
    args.text(0);
    git_not_available("has_changes");
}
Ref git_last_modified_commit(const GitRepoState&, const Arguments& args) {
    args.text(0);
    git_not_available("last_modified_commit");
}
Ref git_file_change_frequency(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.u32(1, 30);
    git_not_available("file_change_frequency");
}
Ref git_file_at_ref(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.text(1);
    git_not_available("file_at_ref");
}
Ref git_diff_hunks(const GitRepoState&, const Arguments& args) {
    args.text(0);
    args.text(1);
    args.optional_text(2);
    git_not_available("diff_hunks");
}
Ref git_uncommitted_hunks(const GitRepoState&, const Arguments& args) {
    args.optional_text(0);
    git_not_available("uncommitted_hunks");
}
Ref git_staged_hunks(const GitRepoState&, const Arguments& args) {
    args.optional_text(0);
    git_not_available("staged_hunks");
}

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

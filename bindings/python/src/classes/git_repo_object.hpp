#pragma once
#include <Python.h>

#include <string>

#include "frame/arguments.hpp"
#include "frame/python_ref.hpp"
#include "git/repo.hpp"

namespace tarvelline::py {

// A GitRepo object holds only the path it was opened with; every method runs git anew.
struct GitRepoState {
    git::GitRepo repo;
};

// The method bodies, defined in git.cpp, in the order the class lists them.
Ref git_current_branch(const GitRepoState& repo);
Ref git_current_commit(const GitRepoState& repo);
Ref git_status(const GitRepoState& repo);
Ref git_diff_files(const GitRepoState& repo, const Arguments& args);
Ref git_log(const GitRepoState& repo, const Arguments& args);
Ref git_file_log(const GitRepoState& repo, const Arguments& args);
Ref git_blame(const GitRepoState& repo, const Arguments& args);
Ref git_ls_files(const GitRepoState& repo);
Ref git_diff_content(const GitRepoState& repo, const Arguments& args);
Ref git_uncommitted_diff(const GitRepoState& repo, const Arguments& args);
Ref git_all_uncommitted_diffs(const GitRepoState& repo);
Ref git_has_changes(const GitRepoState& repo, const Arguments& args);
Ref git_last_modified_commit(const GitRepoState& repo, const Arguments& args);
Ref git_file_change_frequency(const GitRepoState& repo, const Arguments& args);
Ref git_file_at_ref(const GitRepoState& repo, const Arguments& args);
Ref git_diff_hunks(const GitRepoState& repo, const Arguments& args);
Ref git_uncommitted_hunks(const GitRepoState& repo, const Arguments& args);
Ref git_staged_hunks(const GitRepoState& repo, const Arguments& args);

// Opens the repository at `path` (it must have a .git entry); raises
// TarvellineError "Failed to open git repo: ..." otherwise.
GitRepoState open_git_repo_state(std::string path);

}  // namespace tarvelline::py

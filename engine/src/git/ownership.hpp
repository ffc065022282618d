#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "git/error.hpp"

namespace tarvelline::git {

// Git refuses a repository that another user owns unless safe.directory allows
// it, but only when it finds the repository itself: a git directory named
// outright (as pin_to_root names it) is never checked. When the work tree in
// `directory`, its .git or the git directory `git_dir` (may be empty) belongs
// to someone else, this lets git look for the repository there, as it would
// without the pinning, and gives its refusal (CommandFailed with git's standard
// error) when it makes one. Costs no git process when all of them are ours.
std::optional<GitError> refuse_as_git_would_another_users_repository(std::string_view directory,
                                                                     const std::string& git_dir);

}  // namespace tarvelline::git

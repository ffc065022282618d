#pragma once
#include <optional>
#include <string>

namespace tarvelline::git_layout {

// The git directory of a work tree whose ".git" entry is `dot_git` (a directory,
// or a file with a "gitdir:" line as in linked work trees and submodules), and the
// common directory that holds its configuration, info/ and objects/ (its
// "commondir" file followed; the git directory itself when there is none).
struct GitDirectories {
    std::string git_dir;
    std::string common_dir;
};
std::optional<GitDirectories> git_directories(const std::string& work_tree, const std::string& dot_git);

// The common directory of git_directories, which holds info/exclude.
std::optional<std::string> git_common_dir(const std::string& work_tree, const std::string& dot_git);

}  // namespace tarvelline::git_layout

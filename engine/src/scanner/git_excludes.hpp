#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::scanner {

// Where git's global excludes file is: core.excludesFile from the global git
// configuration ($GIT_CONFIG_GLOBAL when set, else $XDG_CONFIG_HOME/git/config
// and then ~/.gitconfig, the later winning), else $XDG_CONFIG_HOME/git/ignore
// or ~/.config/git/ignore. Nothing when no home directory is known.
std::optional<std::string> global_excludes_path();

// core.excludesFile from the text of one git config file, '~/' expanded with
// `home`. Exposed for tests.
std::optional<std::string> parse_excludes_file_setting(std::string_view config, std::string_view home);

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

// Reads at most `limit` bytes of a file; nothing when it cannot be opened.
// A file that is longer is cut at its last complete line within the limit.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit);

}  // namespace tarvelline::scanner

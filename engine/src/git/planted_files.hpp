#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/error.hpp"

namespace tarvelline::git {

// True when `path` names a FIFO, a device other than the null device, or a
// socket, which git would wait on for ever or read without end where it expects
// a text file (links followed when `follow`). A regular file, a directory, a link
// not followed, the null device and a missing path are not special: git reads the
// first, and fails on, skips or reads nothing from the others at once.
bool is_special_file(const std::string& path, bool follow);

// The file that a path-valued setting names, as git finds it: "~/" and "~user/"
// expanded, and a relative path taken from `base`. Nothing when git could not
// expand it (it then fails by itself) or reads it from its own installation
// ("%(prefix)/").
std::optional<std::string> setting_file(std::string_view value, std::string_view base);

// What check_planted_files found of the repository in `directory`: its git
// directory, and the configuration files it keeps for itself (the common
// directory's config and the git directory's config.worktree, those that exist).
// Both empty when `directory`/.git does not lead to a git directory.
struct RepositoryFiles {
    std::string git_dir;
    std::vector<std::string> config_files;
};

// Looks, before git runs in `directory`, at the files that git reads there by
// fixed names and that a clone never makes special: in the common directory
// config, info/exclude, info/attributes, objects/info/alternates, packed-refs and
// everything under refs/, in the git directory commondir, config.worktree, HEAD,
// index and everything under refs/, and in the work tree's root .gitignore,
// .gitattributes and .mailmap (not followed, as git does not). When one is
// special, CommandFailed "refusing to run git: '<path>' is not a regular file";
// otherwise the repository's configuration files.
GitResult<RepositoryFiles> check_planted_files(std::string_view directory);

}  // namespace tarvelline::git

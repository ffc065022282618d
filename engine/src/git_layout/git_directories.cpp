/*
 * Finds a work tree's git directory and common directory by reading the filesystem. A `.git`
 * directory is used as it is, while a `.git` regular file must start with a "gitdir:" line whose
 * path is joined to the work tree when relative. Then the git directory's "commondir" file, when
 * present and non-empty, names the common directory, joined to the git directory when relative.
 */
#include "git_layout/git_directories.hpp"

#include <sys/stat.h>

#include <string_view>

#include "git_layout/small_file.hpp"

namespace tarvelline::git_layout {
namespace {

// Strips spaces and tabs at both ends but a carriage return only at the end, so a CRLF-terminated
// first line loses its '\r'.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<GitDirectories> git_directories(const std::string& work_tree, const std::string& dot_git) {
    struct stat st {};
    if (::stat(dot_git.c_str(), &st) != 0) return std::nullopt;
    std::string git_dir;
    if (S_ISDIR(st.st_mode)) {
        git_dir = dot_git;
    } else {
        if (!S_ISREG(st.st_mode)) return std::nullopt;
        auto text = read_small_file(dot_git, 4096);
        if (!text) return std::nullopt;
        std::string_view line = *text;
        // Only the first line counts; with no newline find gives npos and the whole text is kept.
        line = trim(line.substr(0, line.find('\n')));
        if (!line.starts_with("gitdir:")) return std::nullopt;
        git_dir = std::string(trim(line.substr(7)));
        if (git_dir.empty()) return std::nullopt;
        // Joined without normalising, e.g. work tree "/w" and "gitdir: ../m/wt" give "/w/../m/wt".
        if (git_dir.front() != '/') git_dir = work_tree + "/" + git_dir;
    }
    if (auto common = read_small_file(git_dir + "/commondir", 4096)) {
        std::string c(trim(std::string_view(*common).substr(0, common->find('\n'))));
        // An empty commondir line falls through to using the git directory for both.
        if (!c.empty()) return GitDirectories{git_dir, c.front() == '/' ? c : git_dir + "/" + c};
    }
    return GitDirectories{git_dir, git_dir};
}

std::optional<std::string> git_common_dir(const std::string& work_tree, const std::string& dot_git) {
    auto dirs = git_directories(work_tree, dot_git);
    if (!dirs) return std::nullopt;
    return std::move(dirs->common_dir);
}

}  // namespace tarvelline::git_layout

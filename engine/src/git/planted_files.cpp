#include "git/planted_files.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "git_layout/git_directories.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {

bool is_special_file(const std::string& path, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return false;
    // The null device reads as empty at once: a setting may well name it.
    struct stat null_device {};
    return !(S_ISCHR(st.st_mode) && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
             st.st_rdev == null_device.st_rdev);
}

std::optional<std::string> setting_file(std::string_view value, std::string_view base) {
    if (value.starts_with("%(prefix)/")) return std::nullopt;
    if (value.starts_with("~")) {
        const std::size_t slash = value.find('/');
        const std::string_view user = value.substr(1, slash == std::string_view::npos ? value.npos : slash - 1);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view() : value.substr(slash);
        if (user.empty()) {
            const char* home = std::getenv("HOME");
            if (!home) return std::nullopt;
            return std::string(home).append(rest);
        }
        const std::string name(user);
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::string buffer(16384, '\0');
        if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
            return std::nullopt;
        return std::string(found->pw_dir).append(rest);
    }
    if (value.starts_with("/")) return std::string(value);
    return std::string(base).append("/").append(value);
}

namespace {

GitError not_a_regular_file(const std::string& path) {
    return GitError::command_failed("refusing to run git: '" + text::utf8_lossy(path) + "' is not a regular file");
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first special file (see is_special_file) in the tree of loose refs at
// `refs`, itself included, a link to a file followed as git follows it when it
// reads that ref. A link to a directory is not entered, so the walk stays in the
// repository whatever a link names.
std::optional<std::string> special_ref(const std::string& refs) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    if (is_special_file(refs, true)) return refs;
    std::vector<std::string> pending{refs};
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        std::unique_ptr<DIR, CloseDir> listing(::opendir(dir.c_str()));
        if (!listing) continue;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Most entries are plain files and directories, known without a stat.
            if (entry->d_type == DT_REG) continue;
            std::string path = std::string(dir).append("/").append(name);
            if (entry->d_type == DT_DIR) {
                pending.push_back(std::move(path));
                continue;
            }
            if (is_special_file(path, true)) return path;
            struct stat st {};
            if (entry->d_type == DT_UNKNOWN && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                pending.push_back(std::move(path));
        }
    }
    return std::nullopt;
}

}  // namespace

GitResult<RepositoryFiles> check_planted_files(std::string_view directory) {
    const std::string root(directory);
    for (const char* name : {"/.gitignore", "/.gitattributes", "/.mailmap"}) {
        if (is_special_file(root + name, false)) return not_a_regular_file(root + name);
    }
    RepositoryFiles files;
    // A special .git itself is no gitfile to git, which then finds no repository.
    const auto dirs = git_layout::git_directories(root, root + "/.git");
    if (!dirs) return files;
    const std::string& common = dirs->common_dir;
    for (const std::string& path :
         {dirs->git_dir + "/commondir", common + "/config", dirs->git_dir + "/config.worktree",
          common + "/info/exclude", common + "/info/attributes", common + "/objects/info/alternates",
          dirs->git_dir + "/HEAD", dirs->git_dir + "/index", common + "/packed-refs"}) {
        if (is_special_file(path, true)) return not_a_regular_file(path);
    }
    // A linked work tree keeps refs of its own (bisect, worktree) beside the shared ones.
    for (const std::string& refs : {common + "/refs", dirs->git_dir + "/refs"}) {
        if (auto special = special_ref(refs)) return not_a_regular_file(*special);
        if (dirs->git_dir == common) break;
    }
    files.git_dir = dirs->git_dir;
    for (const std::string& path : {common + "/config", dirs->git_dir + "/config.worktree"}) {
        if (exists(path)) files.config_files.push_back(path);
    }
    return files;
}

}  // namespace tarvelline::git

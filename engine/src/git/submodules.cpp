#include "git/submodules.hpp"

#include <sys/stat.h>

namespace tarvelline::git {
namespace {

// `path` under `directory` when each of its components is a real directory.
std::optional<struct stat> real_directory(std::string_view directory, std::string_view path) {
    std::string walked(directory);
    struct stat st {};
    for (std::size_t pos = 0; pos <= path.size();) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        walked.append("/").append(path.substr(pos, slash - pos));
        if (::lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        pos = slash + 1;
    }
    return st;
}

}  // namespace

void SubmoduleWalk::add(std::string_view directory, std::string_view index) {
    // One entry per stage: "<mode> <object> <stage>\t<path>".
    for (std::size_t pos = 0; pos < index.size();) {
        std::size_t end = index.find('\0', pos);
        if (end == std::string_view::npos) end = index.size();
        const std::string_view entry = index.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t tab = entry.find('\t');
        if (!entry.starts_with("160000 ") || tab == std::string_view::npos) continue;
        const std::string_view path = entry.substr(tab + 1);
        const auto st = real_directory(directory, path);
        if (!st || !seen_.insert({st->st_dev, st->st_ino}).second) continue;
        std::string sub = std::string(directory).append("/").append(path);
        struct stat dot_git {};
        if (::stat((sub + "/.git").c_str(), &dot_git) == 0) pending_.push_back(std::move(sub));
    }
}

std::optional<std::string> SubmoduleWalk::next() {
    if (pending_.empty()) return std::nullopt;
    std::string sub = std::move(pending_.back());
    pending_.pop_back();
    return sub;
}

}  // namespace tarvelline::git

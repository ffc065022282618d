#include "git/submodules.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "git/text.hpp"
#include "system/unique_fd.hpp"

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

bool holds(const void* bytes, std::size_t size, std::string_view pattern) {
    return ::memmem(bytes, size, pattern.data(), pattern.size()) != nullptr;
}

}  // namespace

bool index_may_list_gitlinks(const std::string& git_dir) {
    if (git_dir.empty() || std::getenv("GIT_INDEX_FILE")) return true;
    const std::string index = git_dir + "/index";
    // Non-blocking: a FIFO planted as the index must not hang this look.
    system::UniqueFd fd(::open(index.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return errno != ENOENT;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if (st.st_size == 0) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (bytes == MAP_FAILED) return true;
    using namespace std::string_view_literals;
    const bool may = holds(bytes, size, "\0\0\xE0\0"sv) || holds(bytes, size, "link"sv);
    ::munmap(bytes, size);
    return may;
}

void SubmoduleWalk::add(std::string_view directory, std::string_view index) {
    // One entry per stage: "<mode> <object> <stage>\t<path>".
    NulEntryReader entries(index);
    for (std::string_view entry; entries.next(entry);) {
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

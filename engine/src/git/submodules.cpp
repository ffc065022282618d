#include "git/submodules.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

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

// Whether `text` holds the mode of a gitlink as an index stores it, 00 00 E0 00:
// found by its rare byte, where a search for the whole would stop at every NUL.
bool holds_gitlink_mode(std::string_view text) {
    for (std::size_t at = text.find('\xE0', 2); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\xE0', at + 1)) {
        if (text[at - 2] == '\0' && text[at - 1] == '\0' && text[at + 1] == '\0') return true;
    }
    return false;
}

}  // namespace

bool index_may_list_gitlinks(const std::string& git_dir) {
    // Git reads some other index when the caller's environment names one.
    if (git_dir.empty() || std::getenv("GIT_INDEX_FILE") || std::getenv("GIT_DIR")) return true;
    const std::string index = git_dir + "/index";
    // Non-blocking: a FIFO planted as the index must not hang this look.
    system::UniqueFd fd(::open(index.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return errno != ENOENT;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // Read in pieces, each behind the last three bytes of the one before, so that
    // a pattern across two pieces is seen. Read into a small buffer, not mapped:
    // unmapping would stop every thread of this process to flush its address
    // translations.
    constexpr std::size_t kCarry = 3;
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::unique_ptr<char[]> buffer(new char[kCarry + kPiece]);
    std::size_t kept = 0;
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer.get() + kept, kPiece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;
        if (n == 0) return false;
        const std::string_view piece(buffer.get(), kept + static_cast<std::size_t>(n));
        if (holds_gitlink_mode(piece) || piece.find("link") != std::string_view::npos) return true;
        kept = std::min(kCarry, piece.size());
        std::memmove(buffer.get(), piece.data() + piece.size() - kept, kept);
    }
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

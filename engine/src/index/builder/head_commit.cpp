/*
 * Reads the commit a repository's HEAD names, opening every file with openat relative to
 * directories already opened and with O_NOFOLLOW, so no symbolic link is followed.
 * read_head_commit opens .git and reads HEAD; a detached HEAD is checked directly, and a symbolic
 * one is followed through read_ref, which walks the ref name one component at a time. Every read
 * goes through read_small_text_at, which bounds the size and requires UTF-8.
 */
#include "index/builder/head_commit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "index/storage.hpp"
#include "scanner/path_text.hpp"
#include "system/unique_fd.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// HEAD and loose refs hold one short line; anything longer is not git's.
constexpr std::size_t kRefFileLimit = 4096;

// The text of the regular file `name` below `dir`, not through a link; nothing
// when it is larger than the limit or not UTF-8.
std::optional<std::string> read_small_text_at(int dir, const char* name) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat check below then refuses
    // anything that is not a regular file.
    const system::UniqueFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Room for one byte past the limit: reading that extra byte is how an oversized file is told
    // apart from one of exactly 4096 bytes.
    std::string text(kRefFileLimit + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kRefFileLimit) return std::nullopt;
    text.resize(got);
    if (!scanner::is_valid_utf8(text)) return std::nullopt;
    return text;
}

bool is_hexadecimal(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::optional<std::string> commit_from(std::string_view text) {
    const std::string_view trimmed = text::trim_white_space(text);
    if (!is_hexadecimal(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

// The loose ref file `name` (such as refs/heads/main) below the .git directory.
std::optional<std::string> read_ref(int git_dir, std::string_view name) {
    // The components become C strings for openat, where an embedded NUL would silently cut the
    // name short.
    if (!name.starts_with("refs/") || name.find('\0') != std::string_view::npos) return std::nullopt;
    system::UniqueFd dir;  // the directory reached so far, once below .git
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string component(name.substr(start, slash == std::string_view::npos ? name.npos : slash - start));
        if (component.empty() || component == "." || component == "..") return std::nullopt;
        // The first component is opened relative to .git itself, each later one relative to the
        // directory just opened.
        const int at = dir.valid() ? dir.get() : git_dir;
        if (slash == std::string_view::npos) return read_small_text_at(at, component.c_str());
        system::UniqueFd next(::openat(at, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return std::nullopt;
        dir = std::move(next);
        start = slash + 1;
    }
}

}  // namespace

std::optional<std::string> read_head_commit(std::string_view root) {
    if (root.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string git_path = join_path(root, ".git");
    const system::UniqueFd git_dir(::open(git_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!git_dir.valid()) return std::nullopt;
    const std::optional<std::string> head = read_small_text_at(git_dir.get(), "HEAD");
    if (!head) return std::nullopt;
    std::string_view text = *head;
    if (!text.starts_with("ref: ")) return commit_from(text);
    while (text.starts_with("ref: ")) text.remove_prefix(5);
    const std::optional<std::string> ref = read_ref(git_dir.get(), text::trim_white_space(text));
    if (!ref) return std::nullopt;
    return commit_from(*ref);
}

}  // namespace tarvelline::index

#include "index/source_lines.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "index/symbol_result.hpp"
#include "output/text_lines.hpp"
#include "scanner/path_text.hpp"

namespace tarvelline::index {
namespace {

// Opens `file` beneath the directory `dir_fd`: the kernel refuses ".." and
// symbolic links that would leave it. Where openat2 is unavailable, each
// component is opened without following links at all.
int open_beneath(int dir_fd, const std::string& file) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd;
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, dir_fd, file.c_str(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;

    int current = dir_fd;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = file.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = file.substr(start, last ? std::string::npos : slash - start);
        start = last ? file.size() : slash + 1;
        if (!last && (part.empty() || part == ".")) continue;
        const int next = ::openat(current, part.c_str(), last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (current != dir_fd) ::close(current);
        if (next < 0 || last) return next;
        current = next;
    }
}

// The whole content of a regular file, or nothing.
bool read_regular_file(int fd, std::string& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool is_safe_relative_path(std::string_view file) {
    if (file.empty() || file == kUnknownFile || file.front() == '/') return false;
    if (file.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= file.size()) {
        std::size_t slash = file.find('/', start);
        if (slash == std::string_view::npos) slash = file.size();
        if (file.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

SourceLineCache::SourceLineCache(std::string root) : root_(std::move(root)) {}

SourceLineCache::~SourceLineCache() {
    if (root_fd_ >= 0) ::close(root_fd_);
}

int SourceLineCache::root_fd() {
    if (root_fd_ < 0 && !root_failed_) {
        // The root is the caller's own path, taken as given (links included);
        // an empty root is the working directory, as "" joined with a path is.
        const std::string dir = root_.empty() ? "." : root_;
        if (dir.find('\0') == std::string::npos) root_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        root_failed_ = root_fd_ < 0;
    }
    return root_fd_;
}

const std::vector<std::string_view>* SourceLineCache::lines(std::string_view file) {
    const auto found = files_.find(std::string(file));
    if (found != files_.end()) return &found->second->lines;
    if (!is_safe_relative_path(file) || root_fd() < 0) return nullptr;

    const int fd = open_beneath(root_fd_, std::string(file));
    if (fd < 0) return nullptr;
    auto entry = std::make_unique<FileLines>();
    const bool read = read_regular_file(fd, entry->text);
    ::close(fd);
    if (!read || !scanner::is_valid_utf8(entry->text)) return nullptr;
    output::for_each_line(entry->text, [&](std::string_view line) { entry->lines.push_back(line); });
    return &files_.emplace(std::string(file), std::move(entry)).first->second->lines;
}

}  // namespace tarvelline::index

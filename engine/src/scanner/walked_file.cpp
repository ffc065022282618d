/*
 * Opens a walked file for reading while refusing any symbolic link that leads out of the walked
 * root. open_no_links tries openat2 with link resolution forbidden and falls back to
 * detail::open_without_links, which descends from "/" one component at a time with O_NOFOLLOW.
 * When that open fails on a link, open_walked_file finds the root by stripping as many trailing
 * components as the relative path has. It then resolves the link with realpath and opens the
 * result again without links, but only when that result lies under the root.
 */
#include "scanner/walked_file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace tarvelline::scanner {
namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Whether the running kernel offers openat2; cleared on its first ENOSYS.
std::atomic<bool> g_have_openat2{true};

int open_no_links(const std::string& absolute) {
    if (g_have_openat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = kReadFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolute.c_str(), &how, sizeof how);
        // A success or any refusal other than ENOSYS, such as ELOOP, is returned; ENOSYS turns
        // openat2 off for later calls and falls through to the fallback.
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        g_have_openat2.store(false, std::memory_order_relaxed);
    }
    return detail::open_without_links(absolute);
}

// The root part of `path`: all but its last `components` components.
std::string_view root_of(std::string_view path, std::size_t components) {
    std::size_t end = path.size();
    for (std::size_t i = 0; i < components; ++i) {
        // For "/r/src/a.c" with 2 components, the two searches stop at the last two slashes and
        // leave "/r"; too few slashes give an empty view.
        const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
        if (slash == std::string_view::npos) return {};
        end = slash;
    }
    return path.substr(0, end);
}

bool has_dot_component(std::string_view relative) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int detail::open_without_links(std::string_view absolute_path) {
    if (absolute_path.empty() || absolute_path.front() != '/') {
        errno = EINVAL;
        return -1;
    }
    int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    std::size_t start = 1;
    while (true) {
        while (start < absolute_path.size() && absolute_path[start] == '/') ++start;
        std::size_t end = absolute_path.find('/', start);
        const bool last = end == std::string_view::npos;
        if (last) end = absolute_path.size();
        const std::string part(absolute_path.substr(start, end - start));
        if (part.empty()) {  // the path ended in '/'
            ::close(dir);
            errno = EISDIR;
            return -1;
        }
        const int flags = last ? kReadFlags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        const int next = ::openat(dir, part.c_str(), flags);
        // errno is saved before close, which may change it.
        const int saved = errno;
        ::close(dir);
        if (next < 0) {
            // O_PATH|O_NOFOLLOW opens a link itself; O_DIRECTORY then refuses it.
            errno = saved == ENOTDIR && !last ? ELOOP : saved;
            return -1;
        }
        if (last) return next;
        dir = next;
        start = end + 1;
    }
}

int open_walked_file(std::string_view path, std::string_view relative_path) {
    if (path.find('\0') != std::string_view::npos || has_dot_component(relative_path)) {
        errno = EINVAL;
        return -1;
    }
    const std::string absolute(path);
    const int fd = open_no_links(absolute);
    // Only ELOOP and ENOTDIR mean that a link was met; a success or any other failure is final.
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;

    // A link on the way: follow it only to a target inside the root, and open
    // that target again without links, so that a swap meanwhile cannot lead out.
    std::size_t components = 0;
    if (!relative_path.empty()) {
        components = 1;
        // One component per '/', plus one, so "src/a.c" counts 2.
        for (const char c : relative_path) components += c == '/';
    }
    const std::string_view root = root_of(path, components);
    if (components == 0 || root.empty()) {
        errno = ELOOP;
        return -1;
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(absolute.c_str(), nullptr), &std::free);
    if (!resolved) return -1;
    const std::string_view target(resolved.get());
    // The target must begin with the root followed by '/': "/r2/x" does not lie under "/r", and
    // "/r" itself is not a file below it.
    if (target.size() <= root.size() || target.substr(0, root.size()) != root || target[root.size()] != '/') {
        errno = EXDEV;
        return -1;
    }
    return open_no_links(std::string(target));
}

}  // namespace tarvelline::scanner

#include "git_layout/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelline::git_layout {

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    // Non-blocking, regular files only: a FIFO or device planted as `.git`, an
    // exclude or a config file must neither hang the walk nor be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    bool truncated = false;
    while (true) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        const std::size_t room = limit - out.size();
        if (static_cast<std::size_t>(got) > room) {
            out.append(buf, room);
            truncated = true;
            break;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (truncated) {
        const std::size_t nl = out.rfind('\n');
        out.resize(nl == std::string::npos ? 0 : nl + 1);
    }
    return out;
}

}  // namespace tarvelline::git_layout

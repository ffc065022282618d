#include "system/publish_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>
#include <utility>

namespace tarvelline::system {
namespace {

// Closes a descriptor on every road.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

std::optional<int> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // no progress: give up rather than spin
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// ".<name>.<pid>.<counter>-<random>.tmp": unique within the process by the
// counter, between processes by the pid and the random part. The name is cut
// so that a long one still leaves room within the file-name limit.
std::string temporary_name(std::string_view name) {
    name = name.substr(0, 64);
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return "." + std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "-" +
           std::to_string(random() & 0xFFFFFFFFu) + ".tmp";
}

}  // namespace

std::optional<int> publish_file(std::string_view path, std::string_view bytes) {
    if (path.find('\0') != std::string_view::npos) return EINVAL;
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return EINVAL;

    Fd dir{::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return errno;

    std::string temporary;
    Fd file;
    for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
        temporary = temporary_name(name);
        file.fd = ::openat(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST) return errno;
    }
    if (file.fd < 0) return EEXIST;

    std::optional<int> failure = write_all(file.fd, bytes);
    if (!failure && ::close(file.release()) != 0) failure = errno;
    if (!failure && ::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) failure = errno;
    if (failure) ::unlinkat(dir.fd, temporary.c_str(), 0);
    return failure;
}

}  // namespace tarvelline::system

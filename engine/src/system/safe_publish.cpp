#include "system/safe_publish.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "system/unique_fd.hpp"

namespace tarvelline::system {
namespace {

std::uint64_t random_word() {
    std::uint64_t word = 0;
    if (::getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) return word;
    // Without the random source a process-wide counter still keeps names apart
    // within this process; the pid keeps them apart between processes.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
}

std::string temporary_name(std::string_view name) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%016llx.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random_word()));
    return std::string(name) + suffix;
}

int rename_no_replace(int dir_fd, const char* from, const char* to) {
    if (::renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link also refuses an existing name.
    if (::linkat(dir_fd, from, dir_fd, to, 0) != 0) return errno;
    ::unlinkat(dir_fd, from, 0);
    return 0;
}

}  // namespace

std::optional<int> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0) {
            return EIO;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return std::nullopt;
}

std::optional<PublishFailure> publish_file(int dir_fd, std::string_view name, const std::function<bool(int fd)>& fill,
                                           bool replace_existing, bool keep_mode) {
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        temp = temporary_name(name);
        file = UniqueFd(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.valid() && errno != EEXIST) return PublishFailure{PublishFailure::Stage::Create, errno};
    }
    if (!file.valid()) return PublishFailure{PublishFailure::Stage::Create, EEXIST};

    const auto drop_temp = [&] { ::unlinkat(dir_fd, temp.c_str(), 0); };
    const std::string final_name(name);
    struct stat replaced {};
    if (keep_mode && ::fstatat(dir_fd, final_name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(replaced.st_mode) && ::fchmod(file.get(), replaced.st_mode & 0777) != 0) {
        const int err = errno;
        drop_temp();
        return PublishFailure{PublishFailure::Stage::Create, err};
    }
    if (!fill(file.get())) {
        drop_temp();
        return PublishFailure{PublishFailure::Stage::Fill, 0};
    }
    if (replace_existing) {
        if (::renameat(dir_fd, temp.c_str(), dir_fd, final_name.c_str()) != 0) {
            const int err = errno;
            drop_temp();
            return PublishFailure{PublishFailure::Stage::Rename, err};
        }
    } else if (const int err = rename_no_replace(dir_fd, temp.c_str(), final_name.c_str())) {
        drop_temp();
        if (err != EEXIST) return PublishFailure{PublishFailure::Stage::Rename, err};
    }
    return std::nullopt;
}

}  // namespace tarvelline::system

#include "system/safe_publish.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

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

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;  // temporary_name's %016llx

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The pid in the name of an entry named as temporary_name names temporary
// files (of `name`, when given); nothing for any other entry.
std::optional<pid_t> temporary_owner(std::string_view entry, std::optional<std::string_view> name) {
    if (!entry.ends_with(kTemporarySuffix)) return std::nullopt;
    entry.remove_suffix(kTemporarySuffix.size());
    if (entry.size() < kRandomDigits + 1) return std::nullopt;
    const std::string_view random = entry.substr(entry.size() - kRandomDigits);
    if (!std::all_of(random.begin(), random.end(), is_lower_hex)) return std::nullopt;
    entry.remove_suffix(kRandomDigits);
    if (entry.back() != '-') return std::nullopt;
    entry.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < entry.size() && is_digit(entry[entry.size() - 1 - digits])) ++digits;
    if (digits == 0 || digits == entry.size()) return std::nullopt;
    const std::string_view pid_text = entry.substr(entry.size() - digits);
    const std::string_view base = entry.substr(0, entry.size() - digits);
    if (pid_text.front() == '0' || base.size() < 2 || base.back() != '.') return std::nullopt;
    if (name && base.substr(0, base.size() - 1) != *name) return std::nullopt;
    long long pid = 0;
    const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    if (error != std::errc() || end != pid_text.data() + pid_text.size() || pid > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Only a pid that the system says names no process counts as gone: one it
// cannot signal (EPERM) belongs to another user's living process.
bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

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

void remove_stale_temporaries(int dir_fd, std::optional<std::string_view> name) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    // A descriptor of its own: reading the listing moves the offset it keeps.
    const int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    const std::unique_ptr<DIR, CloseDir> listing(::fdopendir(listing_fd));
    if (!listing) {
        ::close(listing_fd);
        return;
    }
    // Removed once the listing is read: a directory changed while it is read
    // may show an entry twice or not at all.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        const auto owner = temporary_owner(entry->d_name, name);
        if (owner && *owner != ::getpid() && process_is_gone(*owner)) stale.emplace_back(entry->d_name);
    }
    for (const std::string& file : stale) {
        struct stat st {};
        if (::fstatat(dir_fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(dir_fd, file.c_str(), 0);
        }
    }
}

}  // namespace tarvelline::system

#include "index/storage.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "index/lookups.hpp"
#include "index/meta_json.hpp"
#include "index/record_codec.hpp"
#include "system/fork_guard.hpp"
#include "system/safe_publish.hpp"
#include "system/unique_fd.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {
namespace {

using system::UniqueFd;

constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";
constexpr std::size_t kMaxMetaBytes = 1u << 20;

// Creates `path` and every missing parent; 0 or the errno of the failure.
int make_directories(const std::string& path) {
    std::vector<std::string> missing;
    std::string current = path;
    while (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST) {
        if (errno != ENOENT) return errno;
        missing.push_back(current);
        std::size_t end = current.size();
        while (end > 1 && current[end - 1] == '/') --end;
        const std::size_t slash = current.rfind('/', end - 1);
        if (slash == std::string::npos || slash == 0) return ENOENT;
        current.resize(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// Hands an encoder's full buffers to an open file.
class FdSink : public codec::ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    std::optional<int> write_all(std::string_view bytes) override { return system::write_all(fd_, bytes); }

private:
    int fd_;
};

IndexStoreError publish_error(const system::PublishFailure& failure, std::optional<IndexStoreError>& reported) {
    if (reported) return std::move(*reported);
    return IndexStoreError::io_errno(failure.error_number);
}

// ensure_state_dir, keeping the directory open for the files saved into it.
// The directory is opened without following a link, and every later call is
// relative to it, so a link swapped in meanwhile is not followed either.
IndexStoreResult<UniqueFd> open_state_dir(const std::string& state_dir) {
    if (system::has_nul(state_dir)) return IndexStoreError::io(std::string(kNulInPath));
    if (const int err = make_directories(state_dir)) return IndexStoreError::io_errno(err);
    UniqueFd dir(::open(state_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        int err = errno;
        struct stat entry;
        if (err == ENOTDIR && ::lstat(state_dir.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) err = ELOOP;
        return IndexStoreError::io_errno(err);
    }

    struct stat st;
    if (::fstatat(dir.get(), ".gitignore", &st, AT_SYMLINK_NOFOLLOW) != 0) {
        std::optional<IndexStoreError> reported;
        const auto failure = system::publish_file(
            dir.get(), ".gitignore",
            [&](int fd) {
                if (const auto err = system::write_all(fd, kStateGitignore)) {
                    reported = IndexStoreError::io_errno(*err);
                    return false;
                }
                return true;
            },
            /*replace_existing=*/false);
        if (failure) return publish_error(*failure, reported);
    }
    return dir;
}

template <class Encode>
IndexStoreStatus save_binary(const std::string& state_dir, std::string_view name, Encode encode) {
    auto dir = open_state_dir(state_dir);
    if (!dir) return dir.error();
    std::optional<IndexStoreError> reported;
    const auto failure = system::publish_file(dir.value().get(), name, [&](int fd) {
        FdSink sink(fd);
        codec::Writer out(sink);
        encode(out);
        if (out.error()) {
            reported = IndexStoreError::serialization(out.error()->text);
            return false;
        }
        if (const auto err = system::write_all(fd, out.pending())) {
            reported = IndexStoreError::io_errno(*err);
            return false;
        }
        return true;
    });
    if (failure) return publish_error(*failure, reported);
    return Stored{};
}

StoredFileStamp stamp_from(const struct stat& st) {
    StoredFileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.regular = S_ISREG(st.st_mode);
    return stamp;
}

template <class T, class Decode>
IndexStoreResult<T> read_binary(const OpenedStoredFile& file, Decode decode) {
    codec::Reader in(file.fd.get(), file.size);
    T value = decode(in);
    if (!in.ok()) return IndexStoreError::serialization(in.error()->text);
    return value;
}

template <class T, class Decode>
IndexStoreResult<T> load_binary(const std::string& state_dir, std::string_view name, Decode decode) {
    auto opened = open_stored_file(state_dir, name);
    if (!opened) return opened.error();
    return read_binary<T>(opened.value(), decode);
}

IndexStoreResult<SymbolIndex> checked_version(IndexStoreResult<SymbolIndex> loaded, IndexLoadOptions options) {
    if (!loaded) return loaded;
    SymbolIndex& index = loaded.value();
    if (index.version != kIndexVersion) return IndexStoreError::version_mismatch(index.version, kIndexVersion);
    if (options.rebuild_lookups) rebuild_lookups(index);
    return loaded;
}

auto symbol_index_decoder(IndexLoadOptions options) {
    return options.keep_docstrings ? decode_symbol_index : decode_symbol_index_without_docstrings;
}

// Locks the state directory open as `dir`, with the lock file in it when that
// is a regular file of its own (opened without following a link or waiting on
// a FIFO, and created when `create` is set); unlocked when the directory
// cannot be locked. The descriptors locked are opened here, inside a
// ForkGuard, and listed by the StateLock before it is left: a fork in between
// would give the child a copy that keeps the lock, once taken, alive for the
// child's whole life.
StateLock take_lock(int dir, int operation, bool create) {
    StateLock lock;
    {
        const system::ForkGuard guard;
        UniqueFd directory(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string name(kLockFileName);
        const int access = create ? O_RDWR | O_CREAT : O_RDONLY;
        UniqueFd file(::openat(dir, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        struct stat st;
        if (file.valid() && (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) file.reset();
        lock = StateLock(std::move(directory), std::move(file));
    }
    if (!lock.acquire(operation)) return StateLock();
    return lock;
}

// Opens `name` of the state directory only when it is a regular file of its
// own: a link is not followed (ELOOP), and a FIFO or device is not opened at
// all (EINVAL), so that a planted entry can neither lead the read elsewhere
// nor make it wait or act on a device. NotFound when the name is missing.
IndexStoreResult<OpenedStoredFile> open_regular_state_file(const std::string& state_dir, std::string_view name) {
    const std::string path = join_path(state_dir, name);
    struct stat st;
    if (system::has_nul(path) || ::lstat(path.c_str(), &st) != 0) return IndexStoreError::not_found(path);
    if (S_ISLNK(st.st_mode)) return IndexStoreError::io_errno(ELOOP);
    if (!S_ISREG(st.st_mode)) return IndexStoreError::io_errno(EINVAL);
    OpenedStoredFile file;
    // O_NOFOLLOW and O_NONBLOCK too, for an entry swapped in since the check.
    file.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.fd.valid() || ::fstat(file.fd.get(), &st) != 0) return IndexStoreError::io_errno(errno);
    if (!S_ISREG(st.st_mode)) return IndexStoreError::io_errno(EINVAL);
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.stamp = stamp_from(st);
    return file;
}

}  // namespace

StateLock lock_state_for_reading(const std::string& state_dir) {
    if (system::has_nul(state_dir)) return StateLock();
    const UniqueFd dir(::open(state_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return StateLock();
    return take_lock(dir.get(), LOCK_SH, /*create=*/false);
}

IndexStoreResult<StateLock> lock_state_for_publishing(const std::string& state_dir) {
    auto dir = open_state_dir(state_dir);
    if (!dir) return dir.error();
    const int dir_fd = dir.value().get();
    const std::string name(kLockFileName);
    struct stat entry;
    if (::fstatat(dir_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
        // Replaced by a file of our own, never followed; should that fail the
        // directory is locked alone.
        system::publish_file(dir_fd, name, [](int) { return true; });
    }
    StateLock lock = take_lock(dir_fd, LOCK_EX, /*create=*/true);
    // The directory is the library's own: what a writer killed while it
    // published left here goes, whatever its name.
    system::remove_stale_temporaries(dir_fd, std::nullopt);
    return lock;
}

std::string join_path(std::string_view base, std::string_view name) {
    std::string out(base);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

IndexStoreStatus ensure_state_dir(const std::string& state_dir) {
    auto dir = open_state_dir(state_dir);
    if (!dir) return dir.error();
    return Stored{};
}

IndexStoreStatus save_symbol_index(const std::string& state_dir, const SymbolIndex& index) {
    return save_binary(state_dir, kIndexFileName, [&](codec::Writer& out) { encode_symbol_index(out, index); });
}

IndexStoreStatus save_dep_graph(const std::string& state_dir, const DepGraph& graph) {
    return save_binary(state_dir, kGraphFileName, [&](codec::Writer& out) { encode_dep_graph(out, graph); });
}

IndexStoreStatus save_state_file(const std::string& state_dir, std::string_view name,
                                 const std::function<void(codec::Writer&)>& encode) {
    return save_binary(state_dir, name, encode);
}

IndexStoreStatus load_state_file(const std::string& state_dir, std::string_view name,
                                 const std::function<void(codec::Reader&)>& decode) {
    auto opened = open_regular_state_file(state_dir, name);
    if (!opened) return opened.error();
    auto loaded = read_binary<Stored>(opened.value(), [&](codec::Reader& in) {
        decode(in);
        return Stored{};
    });
    if (!loaded) return loaded.error();
    return Stored{};
}

IndexStoreStatus save_index_meta(const std::string& state_dir, const IndexMeta& meta) {
    auto dir = open_state_dir(state_dir);
    if (!dir) return dir.error();
    const std::string text = index_meta_json(meta);
    std::optional<IndexStoreError> reported;
    // Kept as a rewrite in place would keep them: meta.json is the one state
    // file a user may have narrowed.
    const auto failure = system::publish_file(
        dir.value().get(), kMetaFileName,
        [&](int fd) {
            if (const auto err = system::write_all(fd, text)) {
                reported = IndexStoreError::io_errno(*err);
                return false;
            }
            return true;
        },
        /*replace_existing=*/true, /*keep_mode=*/true);
    if (failure) return publish_error(*failure, reported);
    return Stored{};
}

IndexStoreResult<OpenedStoredFile> open_stored_file(const std::string& state_dir, std::string_view name) {
    const std::string path = join_path(state_dir, name);
    struct stat st;
    if (system::has_nul(path) || ::stat(path.c_str(), &st) != 0) return IndexStoreError::not_found(path);
    // Not blocking: a pipe planted in place of the file gives an empty read
    // instead of waiting for a writer.
    OpenedStoredFile file;
    file.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.fd.valid() || ::fstat(file.fd.get(), &st) != 0) return IndexStoreError::io_errno(errno);
    file.size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    file.stamp = stamp_from(st);
    return file;
}

IndexStoreResult<SymbolIndex> read_symbol_index(const OpenedStoredFile& file, IndexLoadOptions options) {
    return checked_version(read_binary<SymbolIndex>(file, symbol_index_decoder(options)), options);
}

IndexStoreResult<DepGraph> read_dep_graph(const OpenedStoredFile& file, const DepGraphParts& parts) {
    return read_binary<DepGraph>(file, [&parts](codec::Reader& in) { return decode_dep_graph_parts(in, parts); });
}

std::optional<StoredFileStamp> stamp_of_open_file(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return stamp_from(st);
}

IndexStoreResult<SymbolIndex> load_symbol_index(const std::string& state_dir, IndexLoadOptions options) {
    return checked_version(load_binary<SymbolIndex>(state_dir, kIndexFileName, symbol_index_decoder(options)), options);
}

IndexStoreResult<DepGraph> load_dep_graph(const std::string& state_dir, const DepGraphParts& parts) {
    return load_binary<DepGraph>(state_dir, kGraphFileName, [&parts](codec::Reader& in) {
        return decode_dep_graph_parts(in, parts);
    });
}

IndexStoreResult<IndexMeta> load_index_meta(const std::string& state_dir) {
    auto opened = open_stored_file(state_dir, kMetaFileName);
    if (!opened) return opened.error();
    const int fd = opened.value().fd.get();
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return IndexStoreError::io_errno(errno);
        }
        if (text.size() + static_cast<std::size_t>(n) > kMaxMetaBytes) {
            return IndexStoreError::io("meta.json is larger than " + std::to_string(kMaxMetaBytes) + " bytes");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (text::utf8_error(text)) return IndexStoreError::io("stream did not contain valid UTF-8");
    auto parsed = parse_index_meta(text);
    if (auto* error = std::get_if<json::JsonError>(&parsed)) return IndexStoreError::json(std::move(error->text));
    return std::get<IndexMeta>(std::move(parsed));
}

IndexStoreResult<std::uint64_t> stored_index_size(const std::string& state_dir) {
    std::uint64_t total = 0;
    for (const std::string_view name : {kIndexFileName, kGraphFileName}) {
        const std::string path = join_path(state_dir, name);
        struct stat st;
        if (system::has_nul(path)) return IndexStoreError::io(std::string(kNulInPath));
        if (::stat(path.c_str(), &st) != 0) return IndexStoreError::io_errno(errno);
        total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

}  // namespace tarvelline::index

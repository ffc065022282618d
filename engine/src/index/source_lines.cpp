/*
 * Reads project source files from below a root and caches each file's text together with views of
 * its lines. SourceLineCache resolves the root once with realpath in canonical_root. read_file
 * joins that root with a relative path that is_safe_relative_path accepts, opens it through
 * scanner::open_walked_file, reads it with a size limit, rejects text that is not valid UTF-8, and
 * splits the rest into lines. entry, lines and text look up files_ and read the file on a miss;
 * prefetch reads the missing files in parallel, then inserts them on the calling thread. Failed
 * reads are not cached, so they are tried again on the next call.
 */
#include "index/source_lines.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "index/symbol_result.hpp"
#include "output/text_lines.hpp"
#include "scanner/walked_file.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {
namespace {

// The whole content of a regular file of at most `max_bytes`, or nothing (also
// when the file grows past the limit while it is read).
bool read_regular_file(int fd, std::uint64_t max_bytes, std::string& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Rejects an oversized file before any read; the loop below checks again, since the file may
    // grow while it is read.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried, not treated as a failure.
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        // `out.size()` never exceeds `max_bytes` here, so the subtraction cannot wrap.
        if (static_cast<std::uint64_t>(n) > max_bytes - out.size()) return false;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool is_safe_relative_path(std::string_view file) {
    if (file.empty() || file == kUnknownFile || file.front() == '/') return false;
    if (file.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The `<=` also checks the segment after the last slash: "a/../b" yields a, "..", b and is
    // rejected, while "..b" passes.
    while (start <= file.size()) {
        std::size_t slash = file.find('/', start);
        if (slash == std::string_view::npos) slash = file.size();
        if (file.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

SourceLineCache::SourceLineCache(std::string root, std::uint64_t max_file_bytes)
    : root_(std::move(root)), max_file_bytes_(max_file_bytes) {}

const std::string* SourceLineCache::canonical_root() {
    // `root_failed_` makes a failure stick, so realpath is tried only once.
    if (!canonical_root_ && !root_failed_) {
        // The root is the caller's own path, taken as given (links included);
        // an empty root is the working directory, as "" joined with a path is.
        const std::string dir = root_.empty() ? "." : root_;
        // An embedded NUL would cut `c_str()` short, so such a root counts as unresolved.
        char* resolved = dir.find('\0') == std::string::npos ? ::realpath(dir.c_str(), nullptr) : nullptr;
        if (resolved) {
            canonical_root_ = std::string(resolved);
            std::free(resolved);
        }
        root_failed_ = !canonical_root_;
    }
    return canonical_root_ ? &*canonical_root_ : nullptr;
}

std::unique_ptr<SourceLineCache::FileLines> SourceLineCache::read_file(std::string_view file) const {
    // read_file never resolves the root itself; entry and prefetch call canonical_root first,
    // which keeps the workers in prefetch from writing shared state.
    if (!is_safe_relative_path(file) || !canonical_root_) return nullptr;
    // Opened like a walked file: no link is followed out of the root.
    std::string path = *canonical_root_;
    if (path.back() != '/') path += '/';
    path += file;
    const int fd = scanner::open_walked_file(path, file);
    if (fd < 0) return nullptr;
    auto entry = std::make_unique<FileLines>();
    const bool read = read_regular_file(fd, max_file_bytes_, entry->text);
    ::close(fd);
    if (!read || !text::is_valid_utf8(entry->text)) return nullptr;
    // The lines are views into `entry->text`. Because the entry lives behind a unique_ptr, the
    // string keeps its address when files_ rehashes, so these views and the returned pointers stay
    // valid.
    output::for_each_line(entry->text, [&](std::string_view line) { entry->lines.push_back(line); });
    return entry;
}

const SourceLineCache::FileLines* SourceLineCache::entry(std::string_view file) {
    const auto found = files_.find(std::string(file));
    if (found != files_.end()) return found->second.get();
    if (!canonical_root()) return nullptr;
    std::unique_ptr<FileLines> read = read_file(file);
    if (!read) return nullptr;
    return files_.emplace(std::string(file), std::move(read)).first->second.get();
}

const std::vector<std::string_view>* SourceLineCache::lines(std::string_view file) {
    const FileLines* found = entry(file);
    return found ? &found->lines : nullptr;
}

const std::string* SourceLineCache::text(std::string_view file) {
    const FileLines* found = entry(file);
    return found ? &found->text : nullptr;
}

void SourceLineCache::prefetch(const std::vector<std::string_view>& files) {
    if (!canonical_root()) return;
    std::vector<std::string_view> missing;
    for (const std::string_view file : files) {
        // A path listed twice is read twice; emplace then keeps the first copy.
        if (!files_.contains(std::string(file))) missing.push_back(file);
    }
    std::vector<std::unique_ptr<FileLines>> read(missing.size());
    // Each worker writes only its own slot of `read`, and read_file only reads members, so the
    // pool needs no locking.
    system::parallel_for(std::size_t{0}, missing.size(), [&](std::size_t i) { read[i] = read_file(missing[i]); });
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (read[i]) files_.emplace(std::string(missing[i]), std::move(read[i]));
    }
}

}  // namespace tarvelline::index

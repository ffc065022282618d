/*
 * Reads walked files for the content passes. Each file is opened through open_walked_file, checked
 * with fstat to be a regular file, and read with raw read calls that retry on EINTR.
 * read_text_file returns the whole file within a byte limit and only when it is valid UTF-8, while
 * read_file_head returns the leading bytes unchecked. The two batch passes run over all files in
 * parallel on the worker pool, in chunks of 16 indexes. Each task writes only to its own file slot
 * or line-count slot, so the tasks share no mutable state.
 */
#include "scanner/content_pass.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "scanner/parallel.hpp"
#include "scanner/walked_file.hpp"
#include "system/unique_fd.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::scanner {
namespace {

template <class Body>
void for_each_file(std::size_t count, Body body) {
    system::parallel_for(tbb::blocked_range<std::size_t>(0, count, 16), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) body(i);
    });
}

// Reads from `fd` into `out` until it is full or the file ends: the count
// read, or nothing on a read error.
std::optional<std::size_t> read_into(int fd, std::span<char> out) {
    std::size_t have = 0;
    while (have < out.size()) {
        const ssize_t got = ::read(fd, out.data() + have, out.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;  // shrank since fstat
        have += static_cast<std::size_t>(got);
    }
    return have;
}

// A walked file opened for reading, when it is a regular file; its size into `size`.
system::UniqueFd open_regular_file(std::string_view path, std::string_view relative_path, std::uint64_t& size) {
    system::UniqueFd fd(open_walked_file(path, relative_path));
    struct stat st {};
    // A failed open, a failed fstat, or a directory or device all yield a default fd, which
    // callers detect as get() < 0.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return system::UniqueFd();
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string_view relative_path,
                                          std::uint64_t limit) {
    std::uint64_t size = 0;
    const system::UniqueFd fd = open_regular_file(path.native(), relative_path, size);
    // An oversized file is rejected from its fstat size, before any buffer is allocated.
    if (fd.get() < 0 || size > limit) return std::nullopt;
    // Sized from fstat; read_into reports how much it actually got, for example 100 of 120 bytes
    // if the file shrank in between.
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::optional<std::size_t> read = read_into(fd.get(), text);
    if (!read) return std::nullopt;
    std::size_t have = *read;
    // It may also have grown since fstat: read on to the end, within the limit.
    while (have == text.size()) {
        char more[65536];
        const ssize_t got = ::read(fd.get(), more, sizeof more);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        // The limit is checked before appending, so a file that grows past the limit (1 GiB by
        // default) is dropped instead of loaded.
        if (text.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
        text.append(more, static_cast<std::size_t>(got));
        have = text.size();
    }
    // Trims the buffer when the file shrank, and does nothing when it grew.
    text.resize(have);
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> read_file_head(std::string_view path, std::string_view relative_path, std::size_t limit) {
    std::uint64_t size = 0;
    const system::UniqueFd fd = open_regular_file(path, relative_path, size);
    if (fd.get() < 0) return std::nullopt;
    // The buffer is the smaller of the file size and the limit, so a small file is never padded
    // out to the limit.
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)), '\0');
    const std::optional<std::size_t> read = read_into(fd.get(), head);
    if (!read) return std::nullopt;
    head.resize(*read);
    return head;
}

void load_file_contents(std::vector<model::RepoFile>& files) {
    for_each_file(files.size(), [&](std::size_t i) {
        if (auto text = read_text_file(files[i].path, files[i].relative_path)) files[i].content = std::move(*text);
    });
}

std::vector<std::uint64_t> count_file_tokens(std::vector<model::RepoFile>& files) {
    std::vector<std::uint64_t> lines(files.size());
    const tokenizer::Tokenizer counter{true, true};
    for_each_file(files.size(), [&](std::size_t i) {
        model::RepoFile& f = files[i];
        if (auto text = read_text_file(f.path, f.relative_path)) {
            f.token_count = tokenizer::count_tokens_all_models(counter, *text);
            lines[i] = count_lines(*text);
        } else {
            // An unreadable or non-UTF-8 file keeps its token_count and gets an estimated line
            // count, for example 4000 bytes gives 100 lines.
            lines[i] = f.size_bytes / 40;
        }
    });
    return lines;
}

}  // namespace tarvelline::scanner

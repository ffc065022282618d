/*
 * Resolves paths to canonical form, tests containment under a root, and reads a source file as
 * size-bounded UTF-8 text. Callers resolve with canonical_path, check the result with
 * path_is_under against the canonical root, and only then call read_source_file, whose errors name
 * the path as shown to the user rather than the resolved one.
 */
#include "embedding/file_reading.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "text/utf8.hpp"
#include "scanner/walked_file.hpp"
#include "system/unique_fd.hpp"

namespace tarvelline::embedding {
namespace {

EmbedError io_text_error(std::string_view path, std::string text) {
    return EmbedError{EmbedError::Io{std::string(path), std::move(text)}};
}

}  // namespace

EmbedResult<std::string> canonical_path(std::string_view path) {
    // An embedded NUL would cut the C string short and resolve a different path, so it fails as
    // EINVAL before realpath runs.
    if (path.find('\0') != std::string_view::npos) return io_error(std::string(path), EINVAL);
    const std::string owned(path);
    // realpath with a null buffer allocates its result; the unique_ptr hands it back to free on
    // every return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(owned.c_str(), nullptr), &std::free);
    if (!resolved) return io_error(owned, errno);
    return std::string(resolved.get());
}

bool path_is_under(std::string_view path, std::string_view root) {
    if (!path.starts_with(root)) return false;
    if (path.size() == root.size()) return true;
    // The byte after the prefix must be a separator: with root "/a/b", "/a/b/c" is under it but
    // "/a/bc" is not.
    return root.ends_with('/') || path[root.size()] == '/';
}

EmbedResult<std::string> read_source_file(std::string_view canonical, std::string_view relative,
                                          std::string_view shown_path, std::uint64_t max_size) {
    const system::UniqueFd file(scanner::open_walked_file(canonical, relative));
    if (!file.valid()) return io_error(std::string(shown_path), errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return io_error(std::string(shown_path), errno);
    if (!S_ISREG(st.st_mode)) return io_text_error(shown_path, "not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > max_size) return EmbedError{EmbedError::FileTooLarge{std::string(shown_path), size, max_size}};

    // Read to the end, but never more than the limit allows (the file may grow).
    std::string text;
    text.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() > max_size) {
                return EmbedError{EmbedError::FileTooLarge{std::string(shown_path), text.size(), max_size}};
            }
            // Growth is capped at max_size + 1: with a limit of 100 and a 100-byte file that has
            // since grown, one extra byte fills the buffer and the next pass returns FileTooLarge,
            // while a read of 0 ends the loop.
            text.resize(std::min<std::uint64_t>(text.size() + 65536, max_size + 1));
        }
        const ssize_t got = ::read(file.get(), text.data() + have, text.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            return io_error(std::string(shown_path), errno);
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    if (!text::is_valid_utf8(text)) return io_text_error(shown_path, "stream did not contain valid UTF-8");
    return text;
}

}  // namespace tarvelline::embedding

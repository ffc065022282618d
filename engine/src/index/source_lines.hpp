#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelline::index {

// The lines of the source files that an index names, read from the repository
// at most once per file and kept for the cache's life (one query call).
//
// The file paths come from index.bin, which a repository can commit crafted,
// so a path is only read when it stays inside the root: absolute paths, ".."
// components, NUL bytes and the "<unknown>" file sentinel are refused, the
// file is opened as a walked file is (scanner/walked_file.hpp), so no
// symbolic link leads out of the root, and only regular files are read (a
// planted FIFO or device cannot block or feed the query). A file larger than
// `max_file_bytes` is not read either: a build leaves such a file out, and
// reading a huge one whole would cost the whole query its memory.
class SourceLineCache {
public:
    SourceLineCache(std::string root, std::uint64_t max_file_bytes);
    SourceLineCache(const SourceLineCache&) = delete;
    SourceLineCache& operator=(const SourceLineCache&) = delete;

    // The lines of `file` (relative to the root, as the index stores it), split
    // like text lines: each "\n" ends a line and goes with a "\r" before it, and
    // a final "\n" opens no empty line. Nothing (nullptr) when the file cannot
    // be read safely, is larger than the limit or is not UTF-8; a failure is
    // not cached, so a later request tries again. The lines stay valid for the
    // cache's life.
    const std::vector<std::string_view>* lines(std::string_view file);

    // The whole text of `file`, read and kept as lines() reads it; nullptr where
    // lines() gives nothing.
    const std::string* text(std::string_view file);

    // Reads the files not yet cached, in parallel on the worker pool, so that
    // the later lines() calls find them; the same safety rules apply, and a
    // file that fails stays uncached.
    void prefetch(const std::vector<std::string_view>& files);

private:
    struct FileLines {
        std::string text;
        std::vector<std::string_view> lines;  // views into text
    };

    const FileLines* entry(std::string_view file);  // read on first use; nullptr when it cannot be
    const std::string* canonical_root();  // resolved on first use; nullptr when it cannot be
    // The file read and split, or nullptr; touches no member but the root.
    std::unique_ptr<FileLines> read_file(std::string_view file) const;

    std::string root_;
    std::uint64_t max_file_bytes_;
    std::optional<std::string> canonical_root_;
    bool root_failed_ = false;
    std::unordered_map<std::string, std::unique_ptr<FileLines>> files_;
};

// True when `file` names a path that may be opened beneath a repository root:
// not empty, relative, without NUL bytes or ".." components, and not the
// "<unknown>" sentinel that queries show for a missing file.
bool is_safe_relative_path(std::string_view file);

}  // namespace tarvelline::index

#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "scanner/repository.hpp"
#include "scanner/scan_error.hpp"

namespace tarvelline::scanner {

// Walks `root` (UTF-8 path, absolute or relative to the working directory)
// into a Repository: regular files (links to files inside the root included)
// that are at most `max_file_size` bytes and have no binary extension, with
// language names, size-estimated token counts and the metadata. Reads no file
// contents (`read_contents` is not supported). Fails with
// "Invalid repository path" when the root cannot be resolved, and with
// "Cannot list repository root: <root>: <system text> (os error N)" when the
// root is a directory that cannot be opened or listed (a subdirectory that
// cannot be listed is passed over).
ScanResult<Repository> scan_repository(std::string_view root, const ScanOptions& options);

// Lines of one file for the totals: the lines of its content when present,
// else size_bytes / 40.
std::uint64_t file_line_count(const RepoFile& file);

// Lines of a text: newlines, plus one for a final line without newline.
std::uint64_t count_lines(std::string_view text);

// Totals and language statistics of `files`, with `lines[i]` the line count of
// files[i]. Languages come most files first; equal counts keep the order in
// which the languages first appear in `files`.
RepoMetadata compute_metadata(const std::vector<RepoFile>& files, const std::vector<std::uint64_t>& lines);
RepoMetadata compute_metadata(const std::vector<RepoFile>& files);

// The repository name for a canonical root: its last component when that is a
// normal name in valid UTF-8, else "repository".
std::string repository_name(std::string_view canonical_root);

}  // namespace tarvelline::scanner

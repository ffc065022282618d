#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"

namespace tarvelline::scanner {

// Largest file a content pass reads. Far above the walk's size limits, it only
// guards against a file that grew or was replaced after the walk.
inline constexpr std::uint64_t kContentReadLimit = std::uint64_t{1} << 30;

// The whole text of a walked file (`path` and `relative_path` as RepoFile holds
// them, opened with open_walked_file, so never from outside the walked root);
// nothing when it cannot be opened or read, is not a regular file, is longer
// than `limit` bytes, or is not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string_view relative_path,
                                          std::uint64_t limit = kContentReadLimit);

// At most the first `limit` bytes of a walked file, opened as read_text_file
// opens it; nothing when it cannot be opened or read or is not a regular
// file. The bytes are returned as read, valid UTF-8 or not.
std::optional<std::string> read_file_head(std::string_view path, std::string_view relative_path, std::size_t limit);

// Reads every file's text in parallel into `content`; a file that cannot be
// read as UTF-8 keeps whatever it had.
void load_file_contents(std::vector<model::RepoFile>& files);

// Reads every file in parallel and replaces its `token_count` with the counts
// of its text (exact byte-pair counts where available, through the
// process-wide cache). Returns each file's line count: of its text when it was
// read, else size_bytes / 40. Texts are dropped as soon as they are counted.
std::vector<std::uint64_t> count_file_tokens(std::vector<model::RepoFile>& files);

}  // namespace tarvelline::scanner

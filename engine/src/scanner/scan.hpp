#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"
#include "scanner/scan_options.hpp"
#include "scanner/scan_error.hpp"

namespace tarvelline::scanner {

// The size limit of the scan, pack, chunk and load roads (50 MiB).
inline constexpr std::uint64_t kDefaultMaxFileSize = 52428800;

// The settings with which the Python roads walk: metadata only, with the
// caller's hidden-file and ignore-file choices.
ScanOptions road_scan_options(bool include_hidden, bool respect_gitignore,
                              std::uint64_t max_file_size = kDefaultMaxFileSize);

// What the Python function `scan` reports, keys in the order of its dict.
struct ScanSummary {
    std::string name;
    std::string path;  // canonical root as text, invalid UTF-8 as U+FFFD
    std::uint32_t total_files = 0;
    std::uint64_t total_lines = 0;
    model::TokenCounts total_tokens;
    std::vector<model::LanguageStats> languages;  // most files first
    std::optional<std::string> branch;     // never filled by the walk
    std::optional<std::string> commit;
    std::optional<std::string> framework;
};

// The engine half of `scan(path, include_hidden, respect_gitignore, exclude)`:
// "Path does not exist: <path>" when `path` cannot be examined, else the walk
// (its error passed on), the default-ignore filter, the exclude filter (plain
// substrings; an empty list filters nothing), an exact recount of every kept
// file's tokens and lines from its text, and totals over the kept files.
ScanResult<ScanSummary> scan_summary(std::string_view path, bool include_hidden, bool respect_gitignore,
                                     std::span<const std::string> exclude);

// The load step of a `Tarvelline` object: the walk with the caller's choices,
// then every readable file's text as its content and its symbols. Neither default ignores nor
// excludes apply; token counts stay the walk's size estimates.
ScanResult<model::Repository> load_repository(std::string_view path, bool include_hidden, bool respect_gitignore);

// The deep copy that a `Tarvelline` object's pack and map work on.
inline model::Repository clone_repository(const model::Repository& repo) { return repo; }

}  // namespace tarvelline::scanner

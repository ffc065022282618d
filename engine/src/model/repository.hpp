#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/symbol.hpp"
#include "model/token_model.hpp"

namespace tarvelline::model {

// Plain owned records of one scanned repository: the scanner fills them, the
// parser adds symbols, every other subsystem reads them. Copying a Repository
// copies everything it holds.

struct RepoFile {
    std::filesystem::path path;          // canonical root joined with the walked path
    std::string relative_path;           // '/'-separated, invalid UTF-8 as U+FFFD
    std::optional<std::string> language; // free-form lower-case name chosen by the walk
    std::uint64_t size_bytes = 0;
    TokenCounts token_count;
    std::vector<Symbol> symbols;
    float importance = 0.5f;
    std::optional<std::string> content;  // valid UTF-8 when present
    // Once compression ran (at every level, None included): for each line of
    // `content` (split at "\n", a "\r" before it dropped), the number of that
    // line in the file, 0 for a line the compression wrote itself. Absent
    // while `content` is the text as read, whose lines are numbered from 1.
    std::optional<std::vector<std::uint32_t>> line_numbers;
};

struct LanguageStats {
    std::string language;
    std::uint32_t files = 0;
    std::uint64_t lines = 0;
    float percentage = 0.0f;
};

struct HistoryCommit {
    std::string hash;
    std::string short_hash;
    std::string author;
    std::string date;
    std::string message;
};

struct HistoryFileChange {
    std::string path;
    std::string status;
    std::optional<std::string> diff_content;
};

struct GitHistory {
    std::vector<HistoryCommit> commits;
    std::vector<HistoryFileChange> changed_files;
};

struct RepoMetadata {
    std::uint32_t total_files = 0;
    std::uint64_t total_lines = 0;
    TokenCounts total_tokens;
    std::vector<LanguageStats> languages;  // most files first
    std::optional<std::string> framework;
    std::optional<std::string> description;
    std::optional<std::string> branch;
    std::optional<std::string> commit;
    std::optional<std::string> directory_structure;
    std::vector<std::string> external_dependencies;
    std::optional<GitHistory> git_history;
};

struct Repository {
    std::string name;
    std::filesystem::path path;  // canonical root
    std::vector<RepoFile> files; // walk order
    RepoMetadata metadata;
};

}  // namespace tarvelline::model

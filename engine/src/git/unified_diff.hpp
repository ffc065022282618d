#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelline::git {

enum class DiffLineKind : std::uint8_t { Add, Remove, Context };

// "add", "remove" or "context".
std::string_view diff_line_kind_name(DiffLineKind kind) noexcept;

struct DiffLine {
    std::string content;                    // without the leading "+", "-" or " "
    std::optional<std::uint32_t> old_line;  // absent for added lines
    std::optional<std::uint32_t> new_line;  // absent for removed lines
    DiffLineKind change_type = DiffLineKind::Context;

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

struct DiffHunk {
    std::string path;    // from the file header before it; empty when none since "diff --git"
    std::string header;  // the whole "@@ ... @@ section" line
    std::vector<DiffLine> lines;
    std::uint32_t old_start = 0;
    std::uint32_t old_count = 0;
    std::uint32_t new_start = 0;
    std::uint32_t new_count = 0;

    friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

// "start,count" or "start" (count 1), each an unsigned 32-bit decimal number.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_hunk_range(std::string_view range) noexcept;

// The hunks of a unified diff, in order. Never fails: what does not read is skipped.
std::vector<DiffHunk> parse_unified_diff(std::string_view diff);

}  // namespace tarvelline::git

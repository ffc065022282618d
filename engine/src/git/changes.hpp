#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::git {

enum class ChangeType : std::uint8_t { Added, Modified, Deleted, Renamed, Copied, Unknown };

// "Added", "Modified", "Deleted", "Renamed", "Copied" or "Unknown".
std::string_view change_type_name(ChangeType type) noexcept;

// One changed file, as git prints its paths (quoted names stay quoted).
struct FileChange {
    std::string path;                     // the new path of a rename or copy
    std::optional<std::string> old_path;  // the source of a rename or copy only
    std::uint32_t additions = 0;          // always 0 from status
    std::uint32_t deletions = 0;
    ChangeType status = ChangeType::Unknown;

    friend bool operator==(const FileChange&, const FileChange&) = default;
};

// Records from `git status --porcelain` (version 1), in output order. Lines shorter
// than three characters are skipped.
std::vector<FileChange> parse_status(std::string_view porcelain);

// Records from `git diff --name-status`, in its order, with the line counts that
// `git diff --numstat` of the same revisions gives for each path (0 and 0 when it has
// none, or for binary files).
std::vector<FileChange> parse_diff_files(std::string_view name_status, std::string_view numstat);

// The new path that a numstat path denotes: "old => new" and "pre{old => new}post"
// name a rename; anything else is a plain path.
std::string numstat_new_path(std::string_view path);

}  // namespace tarvelline::git

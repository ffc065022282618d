#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "git/error.hpp"
#include "index/lookups.hpp"
#include "index/types.hpp"
#include "index/storage.hpp"

namespace tarvelline::index {

// One indexed symbol touched by the changes between two revisions.
struct ChangedSymbol {
    std::uint32_t id = 0;
    std::string name;
    std::string kind;  // change_kind_name ("type" for a type alias)
    std::string file;  // the changed file's path as git reports it
    std::uint32_t line = 0;
    std::uint32_t end_line = 0;
    std::optional<std::string> signature;
    std::string visibility;   // "public", "private", "protected" or "internal"
    std::string change_type;  // "added", "modified" or "deleted"
};

struct ChangedSymbolsOptions {
    std::string from_ref;  // empty stands for "HEAD"
    std::string to_ref = "HEAD";
    std::optional<std::vector<std::string>> kinds = std::nullopt;          // kind names to keep (any case)
    std::optional<std::vector<std::string>> exclude_kinds = std::nullopt;  // kind names to drop (any case)
};

// The failure of changed_symbols: git's or the index's.
using ChangedSymbolsError = std::variant<git::GitError, IndexStoreError>;
std::string message_of(const ChangedSymbolsError& error);

// The indexed symbols of the repository at `repo_path` that the changes between
// two revisions touch, each once, at the first place where it qualifies: every
// symbol of an added or deleted file, and the symbols of any other changed file
// whose span holds an added line, or both new lines around lines that were only
// removed (changed_lines.hpp); where such a removal sits at a symbol's edge, the
// symbols whose old span held the removed lines instead (edge_removals.hpp: one
// more git run, only then). A hunk's context lines count for nothing. Revisions go to git behind
// "--end-of-options" and one beginning with "-" is refused. Failures: the
// repository (NotARepository), `repo_path`/.tarvelline/index.bin (the storage
// error, before git runs) and the changed-file runs; failing hunks are dropped.
std::variant<std::vector<ChangedSymbol>, ChangedSymbolsError> changed_symbols(std::string_view repo_path,
                                                                              const ChangedSymbolsOptions& options);

}  // namespace tarvelline::index

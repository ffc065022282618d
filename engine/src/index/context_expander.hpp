#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/change_classification.hpp"
#include "index/changed_lines.hpp"
#include "index/lookups.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// One changed file handed to the expander.
struct ChangedFileInput {
    std::string path;  // current repository path (the new path of a rename)
    // Changed line ranges of the new file, 1-based, both ends inclusive.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changed_lines;
    std::optional<std::string> old_path;  // the previous path of a renamed file
    std::optional<std::string> diff;      // the file's unified diff text
    ContextChangeType change_type = ContextChangeType::Modified;
    // Points p of the new file, ascending, between whose lines p and p + 1 lines
    // were only removed: each changes the innermost symbol holding both lines.
    std::vector<std::uint32_t> removal_points = {};
    // Per removal point, when the old side told: the symbols that held the
    // removed lines (their `innermost` change in place of the symbol holding both
    // lines around the point). Empty, or parallel to `removal_points`.
    std::vector<std::optional<RemovalOwners>> removal_owners = {};
};

struct ContextSymbol {
    std::string name;
    std::string_view kind;  // change_kind_name of the symbol's kind (a static name)
    std::string file;  // the index path, or the new path of a file found under its old one
    std::uint32_t start_line = 0;
    std::string reason;
    std::optional<std::string> signature;
    float relevance = 0.0f;  // ranks context symbols only
};

struct ContextFile {
    std::string path;
    float relevance = 0.0f;
    std::uint32_t tokens = 0;  // the index's token estimate of the file
};

struct DiffContext {
    std::vector<ContextSymbol> changed_symbols;
    std::vector<ContextSymbol> context_symbols;
    std::vector<ContextFile> dependent_files;
    std::vector<ContextFile> related_tests;
};

// A test file of an index (a path that passes is_test_path), with its id and
// lower-cased path.
struct IndexedTestFile {
    std::uint32_t id;
    std::string lowered_path;
};

// The test files of `index`, in index order.
std::vector<IndexedTestFile> indexed_test_files(const SymbolIndex& index);

// The expansion level of a `depth` argument: 1 gives 0, 2 gives 1, any other
// value (0 included) gives 2.
std::uint8_t expansion_level(std::uint32_t depth) noexcept;

// Maps changed files to the symbols they change and, as far as `level` asks,
// to the symbols that use those, the files that import them (level 1: direct;
// 2: also transitive) and their tests, ranked by relevance; dependent files and
// tests are cut to `budget` tokens after the changed files' own tokens
// (kWithoutBudget cuts nothing). Reads
// only the given index and graph; an unknown file or out-of-range id is passed
// over. Every walk over a set follows insertion order, so the result is the same
// on every run. Each changed range costs its number of symbol boundaries, not
// its number of lines.
DiffContext expand_diff_context(const SymbolIndex& index, const DepGraph& graph,
                                std::span<const ChangedFileInput> changes, std::uint8_t level, std::uint64_t budget);

// A budget that no sum of file tokens can pass.
inline constexpr std::uint64_t kWithoutBudget = UINT64_MAX;

}  // namespace tarvelline::index

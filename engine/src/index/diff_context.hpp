#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/changes.hpp"
#include "git/error.hpp"
#include "index/context_expander.hpp"

namespace tarvelline::index {

// One changed file as git reported it, with its diff text when it has hunks.
struct ChangedFileReport {
    git::FileChange change;            // additions and deletions are 0 for the working tree
    std::optional<std::string> diff;   // rebuilt from the file's hunks; absent without hunks
};

struct DiffContextReport {
    std::vector<ChangedFileReport> changed_files;  // in git's order
    // The changed symbols, then the context symbols, each in the expander's order.
    std::vector<ContextSymbol> context_symbols;
    std::vector<std::string> related_tests;
    // Claude tokens of the diff texts joined with "\n" when they are asked for; else 0.
    std::uint32_t total_tokens = 0;
};

struct DiffContextOptions {
    std::string from_ref;  // both revisions empty: the working tree against HEAD, the state directory and
                           // the embedding manifest left out
    std::string to_ref = "HEAD";
    std::uint32_t depth = 2;   // 1: changed symbols and tests only; 2: direct users; else transitive
    std::uint32_t budget = 50000;
    bool include_diff = false;  // only decides total_tokens; the texts are always reported
};

// Changed line ranges, 1-based and inclusive, of a changed file without ranges
// from hunks: the whole of a file the index does not know ((1, 10000)); nothing
// for a deleted file; every line of an added one; else the spans of its symbols,
// or every line when it has none.
std::vector<std::pair<std::uint32_t, std::uint32_t>> changed_lines_without_hunks(const SymbolIndex& index,
                                                                               std::string_view path,
                                                                               git::ChangeType status);

// The changes between two revisions of the repository at `repo_path` (or of its
// working tree), with the indexed symbols and tests around them. An empty
// revision stands for "HEAD". Revisions are passed to git behind
// "--end-of-options" and one beginning with "-" is refused. Failures, all as
// GitError: NotARepository when `repo_path`/.git is missing; the status or
// changed-file runs failing (CommandFailed with git's error output, Parse).
// A failure to get the hunks is dropped (no ranges, no diff texts), and an index
// or graph that cannot be loaded from `repo_path`/.tarvelline leaves the symbols
// and tests empty.
git::GitResult<DiffContextReport> diff_context(std::string_view repo_path, const DiffContextOptions& options);

}  // namespace tarvelline::index

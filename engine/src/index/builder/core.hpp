#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/types.hpp"
#include "model/result.hpp"
#include "scanner/walker.hpp"

namespace tarvelline::index {

class PriorBuild;

// The largest file a build takes unless asked otherwise. The index does not
// record the limit it was built with; queries that read sources again take
// this one.
inline constexpr std::uint64_t kDefaultIndexMaxFileSize = 10 * 1024 * 1024;

struct IndexBuildOptions {
    std::vector<std::string> exclude;  // directory names left out at any depth (exact, case-sensitive)
    std::uint64_t max_file_size = kDefaultIndexMaxFileSize;  // larger files are left out
};

// The one failure of a build: the root cannot be examined.
struct IndexBuildError {
    std::string root;  // as given

    // "Repository not found: <root>"
    std::string message() const { return "Repository not found: " + root; }
};

struct BuiltIndex {
    SymbolIndex index;
    DepGraph graph;
    // Per file, for the cache a later build takes unchanged files from
    // (file_cache.hpp): what the graph was built from, and the entry digest,
    // absent for a file that must be parsed again.
    std::vector<FileDerivations> derived;
    std::vector<std::optional<ContentHash>> entry_digests;
    std::optional<ContentHash> graph_inputs;  // graph_inputs_digest of the files and project files
};

// A value or the IndexBuildError that prevented it.
using IndexBuildResult = model::Result<BuiltIndex, IndexBuildError>;

// Wall time of each step of one build, in seconds, for benchmarks, and the
// processor time (every thread of the process) spent meanwhile.
struct IndexBuildPhases {
    double walk = 0;    // the directory walk
    double parse = 0;   // reading, hashing, imports, symbols and reference words of every file (worker pool)
    double number = 0;  // numbering, lookups and parents
    double graph = 0;   // import, call and reference edges
    double references = 0;  // of which the reference edges (on the pool)
    double rank = 0;    // both PageRank lists
    // Filled by build_and_save_index only:
    double load = 0;    // reading the earlier index and file cache
    double save = 0;    // publishing the state files
    double walk_cpu = 0;
    double parse_cpu = 0;
    double number_cpu = 0;
    double graph_cpu = 0;
    double rank_cpu = 0;
};

// Whether the walk keeps an entry below the root: ".git" never; a directory
// (links followed) neither when its name is excluded nor when it begins with
// "."; everything else, hidden files included. A name that is not valid
// UTF-8 is always kept.
bool walk_entry_filter(const scanner::WalkEntryInfo& entry, const std::vector<std::string>& excluded);

// Builds the index and graph of the directory `root`: walks it under its
// ignore files, keeps the regular files of a known language up to the size
// limit, reads and parses them on the worker pool (unreadable and non-UTF-8
// files are left out; files `prior` holds a sound record of are taken from it
// instead, with the same result), numbers files and symbols in walk order,
// links members to their enclosing types, builds the graph (dep_graph.hpp),
// reads the HEAD commit and ranks files and symbols (or takes graph and ranks
// from `prior` when they were built from the same inputs). Writes nothing. Links to files whose
// target lies outside the root are not followed, so a planted link cannot
// bring an outside file into the index. Fails only when `root` cannot be
// examined.
// `phases`, when given, receives the time each step took.
IndexBuildResult build_symbol_index(std::string_view root, const IndexBuildOptions& options,
                                    IndexBuildPhases* phases = nullptr, const PriorBuild* prior = nullptr);

// The repository name recorded in an index: the last component of `root`
// (trailing "/" and "." components ignored) when it is a plain name in valid
// UTF-8, else "unknown".
std::string index_repo_name(std::string_view root);

}  // namespace tarvelline::index

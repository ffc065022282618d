#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "index/loaded_index.hpp"
#include "index/record_codec.hpp"
#include "index/store_error.hpp"

// What a query reads from a state directory, through the process's cache of
// loaded indexes: a query on an index.bin (and graph.bin) already loaded and
// unchanged answers from the loaded copy instead of decoding the files again.
//
// A file counts as unchanged when the descriptor the query opens shows the
// stamp (device, inode, size, modification and change times) of the one that
// was decoded; the store publishes by rename, so a new build is a new inode,
// and the kept copy holds its file open so that the inode cannot be reused
// meanwhile. A file written over in place shows a new change time, except when
// the two writes fall within one tick of the file system's clock: so a copy is
// kept only when its file's change time lies clearly before the load began
// (kSettledAfter), and only when the file shows the same stamp after decoding
// as before. A changed, damaged or missing file is read again and fails with
// exactly the errors of a load from disk; failures are never kept.
//
// At most kCachedIndexLimit indexes are kept (the least recently used goes),
// and one per state directory path; a load that finds other files at that
// path, or none, drops its entry at once, so that files rebuilt or removed are
// not held open meanwhile. Safe to call from any thread.
namespace tarvelline::index {

inline constexpr std::size_t kCachedIndexLimit = 4;

// How long before a load a file must have last changed for its copy to be
// kept: more than one tick of the clock that stamps files. A file whose times
// hold no fraction of a second is taken to be on a file system that keeps
// whole (or even two) seconds, and needs kSettledAfterWholeSeconds.
inline constexpr std::int64_t kSettledAfterNs = 50'000'000;
inline constexpr std::int64_t kSettledAfterWholeSecondsNs = 3'000'000'000;

// A failed load, with the file that failed.
struct QueryLoadError {
    enum class File : std::uint8_t { Index, Graph };
    File file = File::Index;
    IndexStoreError error;
};

// Either the inputs or the error is set.
struct QueryLoad {
    std::optional<LoadedIndex> inputs;
    std::optional<QueryLoadError> error;
};

// The graph parts of the queries: one edge list, or the two that references need.
inline constexpr DepGraphParts kCallsPart{.file_edges = false, .symbol_references = false,
                                          .symbol_referenced_by = false, .symbol_calls = true,
                                          .symbol_called_by = false, .pageranks = false};
inline constexpr DepGraphParts kCalledByPart{.file_edges = false, .symbol_references = false,
                                             .symbol_referenced_by = false, .symbol_calls = false,
                                             .symbol_called_by = true, .pageranks = false};
inline constexpr DepGraphParts kReferencingParts{.file_edges = false, .symbol_references = false,
                                                 .symbol_referenced_by = true, .symbol_calls = false,
                                                 .symbol_called_by = true, .pageranks = false};

// Loads index.bin and, unless `graph_parts` is nothing, graph.bin (keeping at
// least those parts; the rest is checked as usual, then dropped) from
// `state_dir`, or takes them from the cache. A kept graph that lacks a part
// asked for is decoded again with the parts of both, and kept in its place:
// a query's first load decodes no more than it needs (building the lists
// costs more than checking them), and a process asking every kind of query
// soon holds the parts of them all.
//
// With a graph the state directory's shared lock is held meanwhile, so that
// both files come from one build; the index alone takes no lock (a caller
// reading another file beside it holds its own). A file not in the cache is
// decoded (the graph on the worker pool while the index is decoded here), and
// the outcome is that of loading the index first: when both fail, the index's
// error is reported.
QueryLoad load_query_inputs(const std::string& state_dir, std::optional<DepGraphParts> graph_parts);

// Lets go of `inputs`; on the worker pool when the cache may no longer hold
// them, so that taking a large index apart is not the caller's wait.
void release_in_background(LoadedIndex&& inputs);

// The number of indexes the cache holds now.
std::size_t cached_index_count();

}  // namespace tarvelline::index

#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chunking/chunk_records.hpp"
#include "scanner/scan_error.hpp"

namespace tarvelline::chunking {

// The chunks of a repository together with the files whose texts they refer
// to. Move-only: moving keeps the chunks' views valid, a copy would not.
struct ChunkedRepository {
    std::vector<model::RepoFile> files;
    std::vector<Chunk> chunks;

    ChunkedRepository() = default;
    ChunkedRepository(ChunkedRepository&&) = default;
    ChunkedRepository& operator=(ChunkedRepository&&) = default;
    ChunkedRepository(const ChunkedRepository&) = delete;
    ChunkedRepository& operator=(const ChunkedRepository&) = delete;
};

// The engine road of `chunk`, once its arguments have passed their checks:
// the walk of `path` (hidden files left out, ignore files honoured, 50 MiB
// limit, size-estimated token counts), the default-ignore and test-path
// filter, the `exclude` texts (a path holding one is dropped; none filters
// nothing), one parallel pass that loads every text (with symbols for the
// Symbol and Dependency strategies, in outline: an extracted symbol always
// lies within its file, so the Symbol strategy never falls back to its
// signature here; an unreadable or non-UTF-8 file keeps its record without
// text), the strategy, and, with `priority_first`, the
// priority order. The files' symbols are released once the chunks are made.
// Fails only with the walk's "Invalid repository path".
scanner::ScanResult<ChunkedRepository> chunk_repository_at(std::string_view path, const ChunkerConfig& config,
                                                           std::span<const std::string> exclude, bool priority_first);

// Releases chunks one at a time once their results are built. The texts
// a chunk owns were made on the worker threads, whose heaps the calling thread
// never reuses, so every 64 MiB of them released is handed back to the system
// for the results to come.
class ChunkReleaser {
public:
    void release(Chunk& chunk);

private:
    std::size_t released_ = 0;
};

// The text a chunk hands to its reader: for each file "// " + path + "\n" +
// text, the pieces joined by "\n\n"; empty for a chunk without files.
// Appended to `out`.
void append_chunk_content(const Chunk& chunk, std::string& out);

}  // namespace tarvelline::chunking

/*
 * Builds pointer lists over the input files and feeds them to pack_greedily, which turns each run
 * of files into one chunk through make_chunk_from_files. chunk_fixed packs the whole list under
 * fixed_size, and chunk_by_file emits one chunk per file. chunk_by_module sorts by top directory,
 * then packs each directory run separately under max_tokens. Chunk indexes come from chunks.size()
 * at each push, so they keep counting across directory runs.
 */
#include "chunking/file_strategies.hpp"

#include <algorithm>

#include "chunking/chunk_builders.hpp"
#include "chunking/greedy_pack.hpp"

namespace tarvelline::chunking {
namespace {

using FileRefs = std::vector<const model::RepoFile*>;

// The refs point into `files`, so that storage must stay alive and unmoved while they are used.
FileRefs refs_of(std::span<const model::RepoFile> files) {
    FileRefs refs;
    refs.reserve(files.size());
    for (const model::RepoFile& f : files) refs.push_back(&f);
    return refs;
}

// Packs `refs` greedily under `budget`, appending one chunk per group.
void pack_files(const ChunkerConfig& config, std::span<const model::RepoFile* const> refs, std::uint32_t budget,
                std::vector<Chunk>& chunks) {
    pack_greedily(
        refs.size(), budget, [&](std::size_t i) { return model_token_count(*refs[i], config.model); },
        [&](std::size_t begin, std::size_t end, std::uint32_t sum) {
            chunks.push_back(make_chunk_from_files(config.model, chunks.size(), refs.subspan(begin, end - begin), sum));
        });
}

}  // namespace

std::vector<Chunk> chunk_fixed(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    std::vector<Chunk> chunks;
    pack_files(config, refs_of(files), config.fixed_size, chunks);
    return chunks;
}

std::vector<Chunk> chunk_by_file(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    std::vector<Chunk> chunks;
    chunks.reserve(files.size());
    for (const model::RepoFile& f : files) {
        const model::RepoFile* one[] = {&f};
        chunks.push_back(make_chunk_from_files(config.model, chunks.size(), one, model_token_count(f, config.model)));
    }
    return chunks;
}

std::vector<Chunk> chunk_by_module(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    // Ordering by (top directory, path) puts the groups in name order and the
    // files of each group in path order; the stable sort keeps equal paths in
    // input order.
    FileRefs refs = refs_of(files);
    std::stable_sort(refs.begin(), refs.end(), [](const model::RepoFile* a, const model::RepoFile* b) {
        const std::string_view ta = top_directory(a->relative_path);
        const std::string_view tb = top_directory(b->relative_path);
        if (ta != tb) return ta < tb;
        return a->relative_path < b->relative_path;
    });
    std::vector<Chunk> chunks;
    const std::span<const model::RepoFile* const> all(refs);
    for (std::size_t begin = 0; begin < refs.size();) {
        const std::string_view top = top_directory(refs[begin]->relative_path);
        std::size_t end = begin + 1;
        while (end < refs.size() && top_directory(refs[end]->relative_path) == top) ++end;
        // Each directory run is packed alone, so no chunk mixes two top directories; a run of
        // files at 40, 50 and 30 tokens with max_tokens 100 gives chunks {40, 50} and {30}.
        pack_files(config, all.subspan(begin, end - begin), config.max_tokens, chunks);
        begin = end;
    }
    return chunks;
}

}  // namespace tarvelline::chunking

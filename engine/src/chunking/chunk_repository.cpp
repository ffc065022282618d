/*
 * Dispatches the configured ChunkStrategy to its strategy function, then stamps every resulting
 * chunk with the final chunk count.
 */
#include "chunking/chunk_repository.hpp"

#include "chunking/dependency_strategy.hpp"
#include "chunking/file_strategies.hpp"
#include "chunking/semantic_strategy.hpp"
#include "chunking/symbol_strategy.hpp"

namespace tarvelline::chunking {
namespace {

std::vector<Chunk> run_strategy(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    switch (config.strategy) {
        case ChunkStrategy::Fixed: return chunk_fixed(config, files);
        case ChunkStrategy::File: return chunk_by_file(config, files);
        case ChunkStrategy::Module: return chunk_by_module(config, files);
        case ChunkStrategy::Symbol: return chunk_by_symbol(config, files);
        case ChunkStrategy::Semantic: return chunk_semantic(config, files);
        case ChunkStrategy::Dependency: return chunk_by_dependency(config, files);
    }
    // Reached only when strategy holds a value outside the listed enumerators, which then falls
    // back to module grouping.
    return chunk_by_module(config, files);
}

}  // namespace

std::vector<Chunk> chunk_repository(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    std::vector<Chunk> chunks = run_strategy(config, files);
    // The total can only be set after the strategy returns, since only then is the count known;
    // three chunks all get total 3.
    for (Chunk& c : chunks) c.total = chunks.size();
    return chunks;
}

}  // namespace tarvelline::chunking

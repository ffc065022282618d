#include "chunking/chunk_road.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <tbb/blocked_range.h>

#include "chunking/chunk_repository.hpp"
#include "chunking/priority_order.hpp"
#include "default_ignores/default_ignores.hpp"
#include "scanner/symbol_pass.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/parallel.hpp"
#include "scanner/scan.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::chunking {
namespace {

void release_symbols(std::vector<model::RepoFile>& files) {
    const tbb::blocked_range<std::size_t> all(0, files.size(), 64);
    system::parallel_for(all, [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) std::vector<model::Symbol>().swap(files[i].symbols);
    });
}

constexpr std::size_t kReleaseStep = std::size_t{64} << 20;

// Memory freed on the worker threads stays in their own heaps, which the
// calling thread never reuses: hand the freed pages back to the system.
void return_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

scanner::ScanResult<ChunkedRepository> chunk_repository_at(std::string_view path, const ChunkerConfig& config,
                                                           std::span<const std::string> exclude, bool priority_first) {
    scanner::ScanResult<model::Repository> scanned =
        scanner::scan_repository(path, scanner::road_scan_options(false, true));
    if (!scanned) return scanned.error();
    model::Repository& repo = scanned.value();
    default_ignores::apply_default_ignores(repo);
    if (!exclude.empty()) default_ignores::filter_excluded_files(repo.files, exclude);
    const bool wants_symbols = config.strategy == ChunkStrategy::Symbol || config.strategy == ChunkStrategy::Dependency;
    // The strategies read only where symbols are (names, kinds, lines) and the
    // imports, so the parse skips the definitions' other details.
    if (wants_symbols) scanner::extract_symbols_parallel(repo.files, model::SymbolDetail::Outline);
    else scanner::load_file_contents(repo.files);

    ChunkedRepository result;
    result.files = std::move(repo.files);
    result.chunks = chunk_repository(config, result.files);
    // No chunk refers to a symbol: release them before the caller builds its results.
    if (wants_symbols) {
        // Before the caller builds results beside the chunks.
        release_symbols(result.files);
        return_freed_memory();
    }
    if (priority_first) order_chunks_by_priority(result.chunks);
    return result;
}

void ChunkReleaser::release(Chunk& chunk) {
    for (const ChunkFile& f : chunk.files) {
        if (f.content.is_owned()) released_ += f.content.view().size();
    }
    std::vector<ChunkFile>().swap(chunk.files);
    if (released_ >= kReleaseStep) {
        return_freed_memory();
        released_ = 0;
    }
}

void append_chunk_content(const Chunk& chunk, std::string& out) {
    std::size_t length = 0;
    for (const ChunkFile& f : chunk.files) length += f.path.size() + f.content.view().size() + 6;
    out.reserve(out.size() + length);
    bool first = true;
    for (const ChunkFile& f : chunk.files) {
        if (!first) out += "\n\n";
        first = false;
        out.append("// ").append(f.path).append("\n").append(f.content.view());
    }
}

}  // namespace tarvelline::chunking

#include "chunking/dependency_strategy.hpp"

#include <algorithm>
#include <cstdint>

#include <tbb/blocked_range.h>

#include "chunking/chunk_builders.hpp"
#include "index/builder/index_language.hpp"
#include "index/import_extraction.hpp"
#include "index/import_resolution.hpp"
#include "scanner/file_kinds.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::chunking {
namespace {

// The files each file imports, resolved as the index resolves them
// (index/import_resolution.hpp): per file, ascending positions without itself.
std::vector<std::vector<std::uint32_t>> resolve_imports(std::span<const model::RepoFile> files) {
    std::vector<index::ImportFile> paths(files.size());
    std::vector<index::ImportMarker> markers;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view name = scanner::file_name_of(files[i].relative_path);
        paths[i] = {files[i].relative_path, index::index_language_of_name(name)};
        if (index::is_import_marker_name(name)) {
            markers.push_back({files[i].relative_path, files[i].content.value_or("")});
        }
    }
    const index::ImportResolver resolver(paths, markers);
    std::vector<std::vector<std::uint32_t>> imports_of(files.size());
    const tbb::blocked_range<std::size_t> all(0, files.size(), 16);
    system::parallel_for(all, [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
            if (!files[i].content) continue;
            const auto self = static_cast<std::uint32_t>(i);
            std::vector<std::uint32_t>& found = imports_of[i];
            for (const index::Import& import : index::extract_imports(*files[i].content, paths[i].language)) {
                for (const std::uint32_t j : resolver.resolve(import, self)) {
                    if (j != self) found.push_back(j);
                }
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
    });
    return imports_of;
}

// Kahn's order, dependencies first; see chunk_by_dependency.
std::vector<std::uint32_t> dependencies_first(const std::vector<std::vector<std::uint32_t>>& imports_of) {
    const std::size_t n = imports_of.size();
    std::vector<std::vector<std::uint32_t>> imported_by(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j : imports_of[i]) imported_by[j].push_back(i);  // ascending i: ascending lists
    }
    std::vector<std::size_t> remaining(n);
    std::vector<std::uint32_t> order;
    order.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        remaining[i] = imports_of[i].size();
        if (remaining[i] == 0) order.push_back(i);
    }
    // `order` doubles as the queue: its unread tail is what waits.
    std::vector<bool> visited(n, false);
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t v = order[head];
        visited[v] = true;
        for (std::uint32_t k : imported_by[v]) {
            if (--remaining[k] == 0) order.push_back(k);
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!visited[i]) order.push_back(i);
    }
    return order;
}

}  // namespace

std::vector<Chunk> chunk_by_dependency(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    if (files.empty()) return {};
    const std::vector<std::vector<std::uint32_t>> imports_of = resolve_imports(files);
    const std::vector<std::uint32_t> order = dependencies_first(imports_of);

    std::vector<Chunk> chunks;
    std::vector<const model::RepoFile*> group;
    std::vector<std::uint64_t> group_of(files.size(), 0);  // 1 + the chunk a file was packed into
    std::uint32_t sum = 0;
    for (const std::uint32_t i : order) {
        const std::uint32_t t = model_token_count(files[i], config.model);
        if (!group.empty() && !fits_budget(sum, t, config.max_tokens)) {
            const std::uint64_t open = chunks.size() + 1;
            const bool imports_from_group = std::any_of(imports_of[i].begin(), imports_of[i].end(),
                                                        [&](std::uint32_t j) { return group_of[j] == open; });
            // A file stays with a file it imports when the budget is reached, but a
            // chunk already past its budget closes: on real import graphs nearly every
            // file imports one before it, and the chunk would otherwise never end.
            if (!imports_from_group || sum > config.max_tokens) {
                chunks.push_back(make_chunk_from_files(config.model, chunks.size(), group, sum));
                group.clear();
                sum = 0;
            }
        }
        group.push_back(&files[i]);
        group_of[i] = chunks.size() + 1;
        sum = add_tokens(sum, t);
    }
    if (!group.empty()) chunks.push_back(make_chunk_from_files(config.model, chunks.size(), group, sum));
    return chunks;
}

}  // namespace tarvelline::chunking

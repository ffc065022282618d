#include "chunking/dependency_strategy.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "chunking/chunk_builders.hpp"
#include "text/text_ids.hpp"

namespace tarvelline::chunking {
namespace {

constexpr std::array<std::string_view, 9> kImportExtensions = {"py", "js",  "ts", "tsx", "jsx",
                                                                "rs", "go", "java", "rb"};

std::string import_base(std::string_view name) {
    std::string base;
    base.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            base += '/';
            ++i;
        } else if (name[i] == '.' || name[i] == '\\') {
            base += '/';
        } else {
            base += name[i];
        }
    }
    return base;
}

// Relative path -> position; the first of equal paths answers.
class PathPositions {
public:
    explicit PathPositions(std::span<const model::RepoFile> files) : ids_(files.size()) {
        positions_.reserve(files.size());
        for (std::uint32_t i = 0; i < files.size(); ++i) {
            if (ids_.intern(files[i].relative_path).second) positions_.push_back(i);
        }
    }
    std::uint32_t find(std::string_view path) const {
        const std::uint32_t id = ids_.find(path);
        return id == text::TextIds::kNone ? text::TextIds::kNone : positions_[id];
    }

private:
    text::TextIds ids_;
    std::vector<std::uint32_t> positions_;
};

// The positions a file imports, ascending, without itself.
std::vector<std::uint32_t> resolve_imports(const PathPositions& positions, std::span<const model::RepoFile> files,
                                           std::uint32_t i) {
    std::vector<std::uint32_t> found;
    for (const model::Symbol& symbol : files[i].symbols) {
        if (symbol.kind != model::SymbolKind::Import) continue;
        for (const std::string& candidate : import_candidates(symbol.name, files[i].relative_path)) {
            const std::uint32_t j = positions.find(candidate);
            if (j != text::TextIds::kNone && j != i) found.push_back(j);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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

std::vector<std::string> import_candidates(std::string_view name, std::string_view importer_path) {
    const std::string base = import_base(name);
    const std::size_t slash = importer_path.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? std::string_view() : importer_path.substr(0, slash);
    std::vector<std::string> candidates;
    candidates.reserve(kImportExtensions.size() * 4 + 1);
    for (const std::string_view ext : kImportExtensions) {
        candidates.push_back(base + "." + std::string(ext));
        candidates.push_back(base + "/index." + std::string(ext));
        candidates.push_back(base + "/mod." + std::string(ext));
        if (!dir.empty()) candidates.push_back(std::string(dir) + "/" + base + "." + std::string(ext));
    }
    if (name.find_first_of("/.") != std::string_view::npos) candidates.emplace_back(name);
    return candidates;
}

std::vector<Chunk> chunk_by_dependency(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    if (files.empty()) return {};
    const PathPositions positions(files);
    std::vector<std::vector<std::uint32_t>> imports_of(files.size());
    const tbb::blocked_range<std::size_t> all(0, files.size(), 16);
    tbb::parallel_for(all, [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
            imports_of[i] = resolve_imports(positions, files, static_cast<std::uint32_t>(i));
        }
    });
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
            if (!imports_from_group) {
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

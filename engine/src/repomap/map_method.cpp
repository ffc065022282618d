#include "repomap/map_method.hpp"

#include "default_ignores/default_ignores.hpp"
#include "importance/file_importance.hpp"
#include "repomap/repo_map.hpp"

namespace tarvelline::repomap {

namespace {

// A deep copy of what the map road reads, default-ignored files dropped on
// the way (order kept). File contents are left out: neither the importance
// scoring nor the map looks at them, and they are most of a loaded
// repository's size.
model::Repository copy_for_map(const model::Repository& held) {
    model::Repository copy;
    copy.name = held.name;
    copy.path = held.path;
    copy.metadata = held.metadata;
    copy.files.reserve(held.files.size());
    for (const auto& f : held.files) {
        if (default_ignores::is_default_ignored(f.relative_path)) continue;
        model::RepoFile c;
        c.path = f.path;
        c.relative_path = f.relative_path;
        c.language = f.language;
        c.size_bytes = f.size_bytes;
        c.token_count = f.token_count;
        c.symbols = f.symbols;
        c.importance = f.importance;
        copy.files.push_back(std::move(c));
    }
    return copy;
}

}  // namespace

RepoMap map_held_repository(const model::Repository& held, std::uint32_t map_budget, std::uint64_t max_symbols) {
    model::Repository copy = copy_for_map(held);
    importance::score_file_importance(copy.files);
    RepoMapOptions options;
    options.max_symbols = max_symbols;
    options.map_budget = map_budget;
    options.model = model::TokenModel::Claude;
    return build_repo_map(options, copy);
}

}  // namespace tarvelline::repomap

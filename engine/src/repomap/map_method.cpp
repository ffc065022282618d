#include "repomap/map_method.hpp"

#include "importance/file_importance.hpp"
#include "repomap/repo_map.hpp"

namespace tarvelline::repomap {

namespace {

// A deep copy of everything the map road reads. File contents are left out:
// neither the importance scoring nor the map looks at them, and they are
// most of a loaded repository's size.
scanner::Repository copy_without_contents(const scanner::Repository& held) {
    scanner::Repository copy;
    copy.name = held.name;
    copy.path = held.path;
    copy.metadata = held.metadata;
    copy.files.reserve(held.files.size());
    for (const auto& f : held.files) {
        scanner::RepoFile c;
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

void drop_default_ignored_files(scanner::Repository& repo) {
    // DEFAULT-IGNORE CALL SITE: the default-ignore and test-path filter of the
    // scanner goes here (drops files in place, keeping the order of the rest).
    (void)repo;
}

}  // namespace

RepoMap map_held_repository(const scanner::Repository& held, std::uint32_t map_budget, std::uint64_t max_symbols) {
    scanner::Repository copy = copy_without_contents(held);
    drop_default_ignored_files(copy);
    importance::score_file_importance(copy.files);
    RepoMapOptions options;
    options.max_symbols = max_symbols;
    options.map_budget = map_budget;
    options.model = tokenizer::TokenModel::Claude;
    return build_repo_map(options, copy);
}

}  // namespace tarvelline::repomap

#include "index/builder/build_and_save.hpp"

#include "index/lookups.hpp"
#include "index/storage.hpp"

namespace tarvelline::index {
namespace {

IndexBuildOutcome outcome_of(const SymbolIndex& index, const IndexMeta& meta) {
    IndexBuildOutcome outcome;
    outcome.file_count = index.files.size();
    outcome.symbol_count = index.symbols.size();
    outcome.created_at = meta.created_at;
    outcome.version = meta.version;
    return outcome;
}

// Step 1: the index already there, when all three files load.
std::optional<IndexBuildOutcome> reusable_index(const std::string& state_dir) {
    const StateLock lock = lock_state_for_reading(state_dir);
    auto meta = load_index_meta(state_dir);
    auto index = load_symbol_index(state_dir);
    const auto graph = load_dep_graph(state_dir);
    if (!meta || !index || !graph) return std::nullopt;
    return outcome_of(index.value(), meta.value());
}

std::optional<IndexStoreError> save_all(const std::string& state_dir, const SymbolIndex& index,
                                        const DepGraph& graph) {
    // Readers of more than one file wait until all three are in place.
    auto lock = lock_state_for_publishing(state_dir);
    if (!lock) return lock.error();
    if (auto saved = save_symbol_index(state_dir, index); !saved) return saved.error();
    if (auto saved = save_dep_graph(state_dir, graph); !saved) return saved.error();
    const auto size = stored_index_size(state_dir);
    if (!size) return size.error();
    IndexMeta meta;
    meta.version = index.version;
    meta.repo_name = index.repo_name;
    meta.commit_hash = index.commit_hash;
    meta.created_at = index.created_at;
    meta.file_count = index.files.size();
    meta.symbol_count = index.symbols.size();
    meta.index_size_bytes = size.value();
    if (auto saved = save_index_meta(state_dir, meta); !saved) return saved.error();
    return std::nullopt;
}

}  // namespace

std::string failure_message(const IndexBuildFailure& failure) {
    if (const auto* build = std::get_if<IndexBuildError>(&failure)) return build->message();
    return std::get<IndexStoreError>(failure).message();
}

std::vector<std::string> excluded_directory_names(bool include_tests, const std::vector<std::string>& exclude) {
    std::vector<std::string> names = {"node_modules", "target", ".git", "dist", "build"};
    if (!include_tests) names.insert(names.end(), {"test", "tests", "__tests__", "spec"});
    names.insert(names.end(), exclude.begin(), exclude.end());
    return names;
}

std::uint64_t changed_file_count(const SymbolIndex& before, const SymbolIndex& now) {
    std::uint64_t changed = 0;
    for (const IndexFile& file : now.files) {
        const auto old = file_id_by_path(before, file.path);
        if (!old || *old >= before.files.size() || before.files[*old].content_hash != file.content_hash) ++changed;
    }
    for (const IndexFile& file : before.files) {
        if (!file_id_by_path(now, file.path)) ++changed;
    }
    return changed;
}

std::variant<IndexBuildOutcome, IndexBuildFailure> build_and_save_index(const IndexBuildRequest& request) {
    const std::string state_dir = state_dir_of(request.path);
    if (!request.force && !request.incremental) {
        if (auto reused = reusable_index(state_dir)) return *reused;
    }

    std::optional<SymbolIndex> previous;
    if (request.incremental && !request.force) {
        const StateLock lock = lock_state_for_reading(state_dir);
        auto old_index = load_symbol_index(state_dir);
        const auto old_graph = load_dep_graph(state_dir);
        if (old_index && old_graph) previous = std::move(old_index).value();
    }

    IndexBuildOptions options;
    options.exclude = excluded_directory_names(request.include_tests, request.exclude);
    options.max_file_size = request.max_file_size.value_or(kDefaultIndexMaxFileSize);
    auto built = build_symbol_index(request.path, options);
    if (!built) return IndexBuildFailure{built.error()};
    const BuiltIndex& fresh = built.value();

    if (auto failed = save_all(state_dir, fresh.index, fresh.graph)) return IndexBuildFailure{std::move(*failed)};
    const auto meta = load_index_meta(state_dir);
    if (!meta) return IndexBuildFailure{meta.error()};

    IndexBuildOutcome outcome = outcome_of(fresh.index, meta.value());
    if (request.incremental && !request.force) {
        outcome.files_updated = previous ? changed_file_count(*previous, fresh.index) : fresh.index.files.size();
    }
    return outcome;
}

}  // namespace tarvelline::index

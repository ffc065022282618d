#include "index/builder/build_and_save.hpp"

#include "index/builder/file_cache.hpp"
#include "index/builder/phase_clock.hpp"
#include "index/builder/prior_build.hpp"
#include "index/lookups.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"
#include "system/worker_pool.hpp"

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

// What a build finds of the state before it starts.
struct EarlierState {
    std::optional<IndexBuildOutcome> reusable;  // step 1: all three files load
    std::optional<SymbolIndex> index;           // index.bin, when it loads
    bool graph_loaded = false;
    std::optional<std::vector<CachedFile>> cache;  // file_cache.bin, when index.bin loads
    GraphStamp stamp;                              // read with the cache
};

// Step 1 (`check_reuse`) and what a build can take files from, all read under
// one lock. index.bin and graph.bin are read side by side, and file_cache.bin
// with them when step 1 is not asked for; otherwise only once step 1 found
// the state incomplete. The index is loaded without lookups (the graph is
// only checked): a reused index reports its counts, a reusing build finds
// its files by content, and only the count of changed files needs paths.
EarlierState read_earlier_state(const std::string& state_dir, bool check_reuse) {
    EarlierState state;
    const StateLock lock = lock_state_for_reading(state_dir);
    std::optional<IndexStoreResult<IndexMeta>> meta;
    std::optional<IndexStoreResult<SymbolIndex>> index;
    const DepGraphParts checked_only{false, false, false, false, false, false};
    system::parallel_invoke(
        [&] {
            if (check_reuse) meta = load_index_meta(state_dir);
            index = load_symbol_index(state_dir, IndexLoadOptions{.rebuild_lookups = false});
        },
        [&] { state.graph_loaded = load_dep_graph(state_dir, checked_only).ok(); },
        [&] {
            if (!check_reuse) state.cache = load_file_cache(state_dir, &state.stamp);
        });
    if (check_reuse && meta->ok() && index->ok() && state.graph_loaded) {
        state.reusable = outcome_of(index->value(), meta->value());
        return state;
    }
    if (!index->ok()) {
        state.cache.reset();
        return state;
    }
    state.index = std::move(*index).value();
    if (check_reuse) state.cache = load_file_cache(state_dir, &state.stamp);
    return state;
}

std::optional<IndexStoreError> save_index_files(const std::string& state_dir, const BuiltIndex& built,
                                                std::string_view graph_bytes) {
    const SymbolIndex& index = built.index;
    if (auto saved = save_symbol_index(state_dir, index); !saved) return saved.error();
    auto saved_graph = save_state_file(state_dir, kGraphFileName, [&](codec::Writer& out) { out.raw(graph_bytes); });
    if (!saved_graph) return saved_graph.error();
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

// index.bin, graph.bin and meta.json in that order and, beside them, the file
// cache. The cache only spares later builds work: one that cannot be written
// leaves the build whole, and one that does not go with the index.bin beside
// it fails the digests of its records wherever they differ. The cache is
// stamped with the digest of graph.bin's bytes, so that its graph inputs are
// taken to describe only the graph.bin written with it.
std::optional<IndexStoreError> save_all(const std::string& state_dir, const BuiltIndex& built) {
    codec::Writer graph;
    encode_dep_graph(graph, built.graph);
    GraphStamp stamp;  // zero inputs, which no build takes, when the inputs have no digest
    if (built.graph_inputs) stamp = {*built.graph_inputs, blake3_digest(graph.pending())};
    // Readers of more than one file wait until all of them are in place.
    auto lock = lock_state_for_publishing(state_dir);
    if (!lock) return lock.error();
    std::optional<IndexStoreError> failed;
    system::parallel_invoke(
        [&] { failed = save_index_files(state_dir, built, graph.pending()); },
        [&] { (void)save_file_cache(state_dir, built.index, built.entry_digests, built.derived, stamp); });
    return failed;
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

std::variant<IndexBuildOutcome, IndexBuildFailure> build_and_save_index(const IndexBuildRequest& request,
                                                                        IndexBuildPhases* phases) {
    const std::string state_dir = state_dir_of(request.path);
    PhaseClock clock(phases);
    EarlierState earlier;
    if (!request.force) {
        earlier = read_earlier_state(state_dir, /*check_reuse=*/!request.incremental);
        if (earlier.reusable) return *earlier.reusable;
    }
    std::optional<PriorBuild> prior;
    if (earlier.index && earlier.cache) {
        prior.emplace(*earlier.index, std::move(*earlier.cache));
        prior->offer_graph(earlier.stamp, state_dir);
    }
    clock.lap(&IndexBuildPhases::load);

    IndexBuildOptions options;
    options.exclude = excluded_directory_names(request.include_tests, request.exclude);
    options.max_file_size = request.max_file_size.value_or(kDefaultIndexMaxFileSize);
    auto built = build_symbol_index(request.path, options, phases, prior ? &*prior : nullptr);
    if (!built) return IndexBuildFailure{built.error()};
    const BuiltIndex& fresh = built.value();

    clock.restart();
    if (auto failed = save_all(state_dir, fresh)) return IndexBuildFailure{std::move(*failed)};
    clock.lap(&IndexBuildPhases::save);
    const auto meta = load_index_meta(state_dir);
    if (!meta) return IndexBuildFailure{meta.error()};

    IndexBuildOutcome outcome = outcome_of(fresh.index, meta.value());
    if (request.incremental && !request.force) {
        const bool comparable = earlier.index && earlier.graph_loaded;
        if (comparable) {
            SymbolIndex& before = *earlier.index;
            for (const IndexFile& file : before.files) insert_file_path(before.file_ids_by_path, file.path, file.id);
        }
        outcome.files_updated =
            comparable ? changed_file_count(*earlier.index, fresh.index) : fresh.index.files.size();
    }
    return outcome;
}

}  // namespace tarvelline::index

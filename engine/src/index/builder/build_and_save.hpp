#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "index/builder/core.hpp"
#include "index/store_error.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

struct IndexBuildRequest {
    std::string path;                      // repository root
    bool force = false;                    // build even when a loadable index exists
    bool include_tests = false;            // keep test directories
    std::optional<std::uint64_t> max_file_size;  // none: 10 MiB
    std::vector<std::string> exclude;      // further directory names to leave out
    bool incremental = false;              // build and report how many files changed
};

// What build_index reports.
struct IndexBuildOutcome {
    std::uint64_t file_count = 0;    // of the index built or reused
    std::uint64_t symbol_count = 0;
    std::uint64_t created_at = 0;    // from meta.json
    std::uint32_t version = 0;       // from meta.json
    std::optional<std::uint64_t> files_updated;  // incremental builds only
};

// Why build_index failed; each carries its message.
using IndexBuildFailure = std::variant<IndexBuildError, IndexStoreError>;

// The text a failure shows: "Repository not found: <path>" or the storage error's message.
std::string failure_message(const IndexBuildFailure& failure);

// The directory names a build leaves out: node_modules, target, .git, dist,
// build, then (unless include_tests) test, tests, __tests__, spec, then `exclude`.
std::vector<std::string> excluded_directory_names(bool include_tests, const std::vector<std::string>& exclude);

// The road of build_index:
// 1. Unless force or incremental: when meta.json, index.bin and graph.bin all
//    load, they are reported as they are and nothing is built or written.
// 2. Build the index (core.hpp). Without force, the files whose text the
//    loadable index.bin and file_cache.bin hold are taken from them instead of
//    being parsed again (file_cache.hpp), with the same result. Incremental
//    without force reports as files_updated the files added, removed or
//    changed in content (by path and content hash) since the old index, or
//    the new file count when the old index and graph cannot both be loaded.
// 3. Save index.bin, graph.bin, then meta.json with their summed size, then
//    file_cache.bin (a failure there is ignored); read meta.json back for the
//    report.
// Fails with the build's error, or with the first storage error while saving
// or reading back.
// `phases`, when given, receives the time each step took.
std::variant<IndexBuildOutcome, IndexBuildFailure> build_and_save_index(const IndexBuildRequest& request,
                                                                        IndexBuildPhases* phases = nullptr);

// The files of `now` added, removed or changed in content against `before`, by path.
std::uint64_t changed_file_count(const SymbolIndex& before, const SymbolIndex& now);

}  // namespace tarvelline::index

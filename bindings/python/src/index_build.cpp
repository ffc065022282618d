// build_index and index_status: building the symbol index and reading its state.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "index/builder/build_and_save.hpp"
#include "index/query_inputs.hpp"
#include "index/storage.hpp"
#include "time_text.hpp"

namespace tarvelline::py {
namespace {

// "v" and the version in decimal, as both functions show it. (Built by appending:
// GCC 12 warns falsely about a literal joined to a temporary string.)
std::string version_text(std::uint32_t version) {
    // For version 3 the result is "v3".
    std::string text = "v";
    text += std::to_string(version);
    return text;
}

constexpr const char* kBuildParams[] = {"path", "force", "include_tests", "max_file_size", "exclude", "incremental"};
constexpr FunctionSpec kBuildSpec{"build_index", nullptr, kBuildParams, 1};
Ref build_index_body(const Arguments& a) {
    index::IndexBuildRequest request;
    request.path = a.text(0);
    request.force = a.flag(1, false);
    request.include_tests = a.flag(2, false);
    request.max_file_size = a.optional_u64(3);
    // An omitted or None exclude becomes an empty list, so the builder always gets a vector;
    // max_file_size above stays optional and passes None on as nullopt.
    request.exclude = a.optional_text_list(4).value_or(std::vector<std::string>{});
    request.incremental = a.flag(5, false);

    // The lambda captures request by reference and runs inside without_interpreter_lock; built
    // holds either an IndexBuildFailure or an IndexBuildOutcome.
    auto built = without_interpreter_lock([&] { return index::build_and_save_index(request); });
    if (const auto* failure = std::get_if<index::IndexBuildFailure>(&built)) {
        // The std::get below assumes this call does not return, because a failure left in built
        // would make it throw bad_variant_access.
        raise_tarvelline_error(index::failure_message(*failure));
    }
    const index::IndexBuildOutcome& outcome = std::get<index::IndexBuildOutcome>(built);
    Ref result = new_dict();
    PyObject* d = result.get();
    // exists is true after any successful build, the same key set index_status returns.
    set_dict_bool(d, "exists", true);
    set_dict_u64(d, "file_count", outcome.file_count);
    set_dict_u64(d, "symbol_count", outcome.symbol_count);
    set_dict_string(d, "last_built", bindings::format_unix_time(outcome.created_at));
    set_dict_string(d, "version", version_text(outcome.version));
    // files_updated is always present: the count when the outcome carries one, otherwise None.
    if (outcome.files_updated) set_dict_u64(d, "files_updated", *outcome.files_updated);
    else set_dict_object(d, "files_updated", py_none().get());
    // incremental echoes the requested flag, not anything reported by the build.
    set_dict_bool(d, "incremental", request.incremental);
    return result;
}

constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kStatusSpec{"index_status", nullptr, kPathParams, 1};
// What index_status reports of a loadable index: counts from the index
// itself, never from meta.json.
struct StoredIndexStatus {
    std::uint64_t file_count = 0;
    std::uint64_t symbol_count = 0;
    // created_at and version are copied from meta.json; the two counts come from the loaded index.
    std::uint64_t created_at = 0;
    std::uint32_t version = 0;
};

// Reads meta.json and index.bin (both attempted, graph.bin not read); nothing
// when either cannot be loaded, whatever the reason. Creates nothing.
std::optional<StoredIndexStatus> read_index_status(const std::string& path) {
    const std::string state_dir = index::state_dir_of(path);
    const index::StateLock lock = index::lock_state_for_reading(state_dir);  // both files from one build
    const auto meta = index::load_index_meta(state_dir);
    // loaded.inputs is dereferenced only after the next line has found loaded.error empty.
    index::QueryLoad loaded = index::load_query_inputs(state_dir, std::nullopt);
    // A missing meta.json and an unloadable index give the same nullopt, so callers cannot tell
    // the two apart.
    if (!meta || loaded.error) return std::nullopt;
    const index::SymbolIndex& stored = loaded.inputs->index();
    // The counts are the sizes of the stored files and symbols containers: 12 files holding 340
    // symbols give 12 and 340.
    const StoredIndexStatus status{stored.files.size(), stored.symbols.size(), meta.value().created_at,
                                   meta.value().version};
    // stored refers into loaded.inputs, so it must not be used after this move; status already
    // holds copies of the counts.
    index::release_in_background(std::move(*loaded.inputs));
    return status;
}

Ref index_status_body(const Arguments& a) {
    const std::string path = a.text(0);
    // path is copied into a std::string before the lambda runs, so the lambda reads only C++
    // values.
    const std::optional<StoredIndexStatus> status = without_interpreter_lock([&] { return read_index_status(path); });
    Ref result = new_dict();
    PyObject* d = result.get();
    // An unreadable index still yields a dict: exists False, counts 0, and last_built and version
    // set to None.
    set_dict_bool(d, "exists", status.has_value());
    set_dict_u64(d, "file_count", status ? status->file_count : 0);
    set_dict_u64(d, "symbol_count", status ? status->symbol_count : 0);
    if (status) {
        set_dict_string(d, "last_built", bindings::format_unix_time(status->created_at));
        set_dict_string(d, "version", version_text(status->version));
    } else {
        set_dict_object(d, "last_built", py_none().get());
        set_dict_object(d, "version", py_none().get());
    }
    return result;
}

}  // namespace

const PyMethodDef kBuildIndexFunction = function_def<kBuildSpec, build_index_body>(
    "build_index(path, force=False, include_tests=False, max_file_size=None, exclude=None, incremental=False)"
    "\n--\n\n"
    "Build or update the symbol index for a repository\n\n"
    "Writes the index and its call graph into the .tarvelline directory of the repository.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    force: Rebuild even when an index exists (default: False)\n"
    "    include_tests: Index test files too (default: False)\n"
    "    max_file_size: Largest file to index, in bytes (default: None, 10 MiB)\n"
    "    exclude: Further directory names to leave out, at any depth (default: None)\n"
    "    incremental: Build anew and report how many files were added, removed or changed (default: False)\n\n"
    "Returns:\n"
    "    Dict with exists, file_count, symbol_count, last_built, version, files_updated and incremental\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.build_index(\"/path/to/repo\")");

const PyMethodDef kIndexStatusFunction = function_def<kStatusSpec, index_status_body>(
    "index_status(path)\n--\n\n"
    "Get the status of an existing index\n\n"
    "Args:\n"
    "    path: Path to the repository\n\n"
    "Returns:\n"
    "    Dict with exists, file_count, symbol_count, last_built and version\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.index_status(\"/path/to/repo\")[\"exists\"]");

}  // namespace tarvelline::py

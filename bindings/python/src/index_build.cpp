// build_index and index_status: building the symbol index and reading its state.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kBuildParams[] = {"path", "force", "include_tests", "max_file_size", "exclude", "incremental"};
constexpr FunctionSpec kBuildSpec{"build_index", nullptr, kBuildParams, 1};
Ref build_index_body(const Arguments& a) {
    a.text(0);
    a.flag(1, false);
    a.flag(2, false);
    a.optional_u64(3);
    a.optional_text_list(4);
    a.flag(5, false);
    not_available(kBuildSpec);
}

constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kStatusSpec{"index_status", nullptr, kPathParams, 1};
Ref index_status_body(const Arguments& a) {
    a.text(0);
    not_available(kStatusSpec);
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
    "    exclude: Glob patterns of files to leave out (default: None)\n"
    "    incremental: Re-parse only files that changed (default: False)\n\n"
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

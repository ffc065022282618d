// Driver for bench/index.sh: builds the symbol index of one tree in memory, with
// the options build_index(path) uses, saves it into a temporary state
// directory, and prints where the time goes; optionally writes the indexed
// paths to a file.
//   index_build <root> [list-file]
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "index/builder/build_and_save.hpp"
#include "index/builder/core.hpp"
#include "index/import_extraction.hpp"
#include "index/storage.hpp"
#include "scanner/content_pass.hpp"

using namespace tarvelline::index;

namespace {

// Wall-clock seconds on the steady clock since `start`; every timed step below is measured this
// way.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Import extraction alone over every indexed file, on the pool, files read beforehand.
double import_seconds(const std::string& root, const SymbolIndex& index) {
    // Every file is read before the clock starts, so the figure covers extraction alone. Each task
    // writes only its own slot of `texts`, so no locking is needed. A file that cannot be read
    // becomes empty text and still goes through extract_imports.
    std::vector<std::string> texts(index.files.size());
    tbb::parallel_for(std::size_t{0}, index.files.size(), [&](std::size_t i) {
        texts[i] = tarvelline::scanner::read_text_file(join_path(root, index.files[i].path), index.files[i].path).value_or("");
    });
    const auto start = std::chrono::steady_clock::now();
    // The extracted imports are thrown away; only the time is kept, and it is not part of the
    // build's own phases.
    tbb::parallel_for(std::size_t{0}, index.files.size(),
                      [&](std::size_t i) { (void)extract_imports(texts[i], index.files[i].language); });
    return seconds_since(start);
}

// Each field stays 0 when the temporary directory cannot be made, because save_seconds then
// returns early.
struct SaveSeconds {
    double index = 0;  // encoding and writing index.bin
    double graph = 0;  // graph.bin
    double meta = 0;   // meta.json
};

// The three files as a build saves them, into a temporary directory removed afterwards.
SaveSeconds save_seconds(const BuiltIndex& built) {
    SaveSeconds out;
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char dir_template[] = "/tmp/index_build.XXXXXX";
    const char* dir = ::mkdtemp(dir_template);
    if (!dir) return out;
    // The state directory sits inside the temporary one, so the remove_all at the end deletes
    // both.
    const std::string state_dir = join_path(dir, ".tarvelline");
    auto start = std::chrono::steady_clock::now();
    (void)save_symbol_index(state_dir, built.index);
    out.index = seconds_since(start);
    start = std::chrono::steady_clock::now();
    (void)save_dep_graph(state_dir, built.graph);
    out.graph = seconds_since(start);
    start = std::chrono::steady_clock::now();
    // The meta time includes stored_index_size, which measures the index.bin just written, so this
    // step must follow the index save. If the size is missing, index_size_bytes keeps its default.
    IndexMeta meta;
    meta.repo_name = built.index.repo_name;
    meta.file_count = built.index.files.size();
    meta.symbol_count = built.index.symbols.size();
    if (const auto size = stored_index_size(state_dir)) meta.index_size_bytes = size.value();
    (void)save_index_meta(state_dir, meta);
    out.meta = seconds_since(start);
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <root> [list-file]\n", argv[0]);
        return 2;
    }
    // canonical throws when the root does not exist. Its absolute form makes the paths built with
    // join_path, in the list and in import_seconds, full paths.
    const std::string root = std::filesystem::canonical(argv[1]).string();
    IndexBuildPhases phases;
    const auto start = std::chrono::steady_clock::now();
    IndexBuildOptions options;  // as build_index(path) sets them
    options.exclude = excluded_directory_names(false, {});
    // build_symbol_index fills `phases`, and `total` spans the whole build. The saving and the
    // import extraction are timed apart and are not in `total`.
    auto result = build_symbol_index(root, options, &phases);
    const double total = seconds_since(start);
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().message().c_str());
        return 1;
    }
    const BuiltIndex& built = result.value();
    if (argc > 2) {
        std::ofstream list(argv[2]);
        // One absolute path a line, in the order of the index's files.
        for (const IndexFile& file : built.index.files) list << join_path(root, file.path) << '\n';
    }
    const SaveSeconds saved = save_seconds(built);
    // import_seconds is called while the arguments are evaluated, after the build and the save. It
    // reads every file again, and none of its time falls in `total`.
    std::printf(
        "threads=%d seconds=%.3f walk=%.3f parse=%.3f imports=%.3f number=%.3f graph=%.3f references=%.3f "
        "rank=%.3f save_index=%.3f save_graph=%.3f meta=%.3f cpu: walk=%.3f parse=%.3f number=%.3f graph=%.3f "
        "rank=%.3f files=%zu symbols=%zu calls=%zu references_edges=%zu import_edges=%zu\n",
        tbb::info::default_concurrency(), total, phases.walk, phases.parse, import_seconds(root, built.index),
        phases.number, phases.graph, phases.references, phases.rank, saved.index, saved.graph, saved.meta, phases.walk_cpu, phases.parse_cpu,
        phases.number_cpu, phases.graph_cpu, phases.rank_cpu,
        built.index.files.size(),
        built.index.symbols.size(), built.graph.symbol_calls.size(), built.graph.symbol_references.size(),
        built.graph.file_imports.size());
    return 0;
}

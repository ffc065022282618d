// Index storage: saving and loading index.bin and graph.bin of a synthetic
// index the size of a large repository (Google Benchmark). Each timed round
// writes or reads the files through the 8 KiB buffers, checks the budget and
// rebuilds the lookups, as every index call does.
//   index_store [benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "index/lookups.hpp"
#include "index/storage.hpp"

namespace {

using namespace tarvelline::index;

// `files` files of `per_file` symbols each, with imports, signatures and
// call edges, much like a built index of a big source tree.
SymbolIndex synthetic_index(std::uint32_t files, std::uint32_t per_file) {
    // File f owns the symbol ids f*per_file up to (f+1)*per_file, exclusive; with per_file 10,
    // file 3 owns 30 to 39.
    SymbolIndex index;
    index.repo_name = "synthetic";
    index.commit_hash = std::string(40, 'a');
    index.created_at = 1700000000;
    for (std::uint32_t f = 0; f < files; ++f) {
        IndexFile file;
        file.id = f;
        // A module directory holds 100 files, so file 250 lands in src/module_2/file_250.py.
        file.path = "src/module_" + std::to_string(f / 100) + "/file_" + std::to_string(f) + ".py";
        file.language = IndexLanguage::Python;
        file.symbols_start = f * per_file;
        file.symbols_end = (f + 1) * per_file;
        for (int i = 0; i < 3; ++i) {
            Import import;
            import.source = "package.module_" + std::to_string((f + i) % 500);
            import.span = {static_cast<std::uint32_t>(i + 1), 0, static_cast<std::uint32_t>(i + 1), 0};
            file.imports.push_back(import);
        }
        file.lines = 400;
        file.tokens = 3000;
        index.files.push_back(std::move(file));
        for (std::uint32_t s = 0; s < per_file; ++s) {
            IndexSymbol symbol;
            symbol.id = f * per_file + s;
            // Names repeat every 5000 ids, so in the 200000-symbol fixture each name is shared by
            // 40 symbols.
            symbol.name = "function_" + std::to_string(symbol.id % 5000);
            // The first symbol of each file is its class; the others are methods whose parent is
            // that class's id.
            symbol.kind = s == 0 ? IndexSymbolKind::Class : IndexSymbolKind::Method;
            symbol.file_id = f;
            symbol.span = {s * 10 + 1, 0, s * 10 + 9, 0};
            symbol.signature = "def " + symbol.name + "(self, value: int) -> int";
            if (s > 0) symbol.parent = f * per_file;
            // Every third symbol, starting with the class, carries a docstring.
            if (s % 3 == 0) symbol.docstring = "Returns the value after the step that its name tells.";
            index.symbols.push_back(std::move(symbol));
        }
    }
    // Lookups are rebuilt only after all symbols are in place.
    rebuild_lookups(index);
    return index;
}

DepGraph synthetic_graph(const SymbolIndex& index) {
    DepGraph graph;
    const auto symbols = static_cast<std::uint32_t>(index.symbols.size());
    const auto files = static_cast<std::uint32_t>(index.files.size());
    for (std::uint32_t s = 0; s < symbols; ++s) {
        for (std::uint32_t k = 1; k <= 3; ++k) {
            // Three calls leave each symbol, and symbol_called_by holds the same pairs reversed.
            // Example: symbol 0 with k = 1 calls (0*7 + 131) % symbols = 131.
            graph.symbol_calls.push_back({s, (s * 7 + k * 131) % symbols});
            graph.symbol_called_by.push_back({(s * 7 + k * 131) % symbols, s});
        }
    }
    // Imports form a ring: each file imports the next, and the last file imports file 0.
    for (std::uint32_t f = 0; f < files; ++f) graph.file_imports.push_back({f, (f + 1) % files});
    graph.file_imported_by = graph.file_imports;
    // PageRank is uniform, 1/n for each file and each symbol.
    graph.file_pagerank.assign(files, 1.0f / static_cast<float>(files));
    graph.symbol_pagerank.assign(symbols, 1.0f / static_cast<float>(symbols));
    return graph;
}

struct Fixture {
    // 20000 files of 10 symbols make 200000 symbols and 600000 call edges each way. `index` is
    // declared before `graph`, so it is built first, as synthetic_graph needs.
    Fixture() : index(synthetic_index(20000, 10)), graph(synthetic_graph(index)) {
        char pattern[] = "/tmp/tarvelline-index-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        state = state_dir_of(dir);
    }
    // The temporary directory is removed when the static fixture is destroyed at program exit.
    ~Fixture() { std::filesystem::remove_all(dir); }
    SymbolIndex index;
    DepGraph graph;
    std::string dir;
    std::string state;
};

// A function-local static is built on first use and shared by both benchmarks, so making the data
// stays outside the timed loops.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Reads the stored size after the loop. Iterations times size gives the throughput, and the
// "bytes" counter shows the size of one save. If the size is missing, neither is set.
void set_bytes(benchmark::State& state, const std::string& state_dir) {
    const auto size = stored_index_size(state_dir);
    if (size) state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size.value()));
    if (size) state.counters["bytes"] = static_cast<double>(size.value());
}

void BM_SaveIndexAndGraph(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each round overwrites the same files in the same state directory.
        if (!save_symbol_index(f.state, f.index) || !save_dep_graph(f.state, f.graph)) state.SkipWithError("save failed");
    }
    set_bytes(state, f.state);
}
BENCHMARK(BM_SaveIndexAndGraph)->Unit(benchmark::kMillisecond);

void BM_LoadIndexAndGraph(benchmark::State& state) {
    Fixture& f = fixture();
    // The files are saved once before the loop, so each round times loading alone.
    if (!save_symbol_index(f.state, f.index) || !save_dep_graph(f.state, f.graph)) state.SkipWithError("save failed");
    for (auto _ : state) {
        auto index = load_symbol_index(f.state);
        auto graph = load_dep_graph(f.state);
        if (!index || !graph) state.SkipWithError("load failed");
        // Passing the symbols' data pointer keeps the load from being optimized away.
        benchmark::DoNotOptimize(index.value().symbols.data());
    }
    set_bytes(state, f.state);
}
BENCHMARK(BM_LoadIndexAndGraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

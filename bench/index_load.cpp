// Where an index query's time goes: loading index.bin and graph.bin of a
// state directory, the per-source adjacency and one query (Google Benchmark).
//   index_load [benchmark flags]   state directory from INDEX_LOAD_STATE_DIR
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "index/edge_targets_index.hpp"
#include "index/queries.hpp"
#include "index/query_inputs.hpp"
#include "index/storage.hpp"

namespace {

using namespace tarvelline::index;

std::string state_dir() {
    const char* env = std::getenv("INDEX_LOAD_STATE_DIR");
    return env ? env : ".tarvelline";
}

void BM_LoadIndexWithLookups(benchmark::State& state) {
    const std::string dir = state_dir();
    for (auto _ : state) benchmark::DoNotOptimize(load_symbol_index(dir));
}
BENCHMARK(BM_LoadIndexWithLookups)->Unit(benchmark::kMillisecond);

void BM_LoadIndexForQueries(benchmark::State& state) {
    const std::string dir = state_dir();
    for (auto _ : state) benchmark::DoNotOptimize(load_symbol_index(dir, {.rebuild_lookups = false, .keep_docstrings = false}));
}
BENCHMARK(BM_LoadIndexForQueries)->Unit(benchmark::kMillisecond);

void BM_LoadGraph(benchmark::State& state) {
    const std::string dir = state_dir();
    for (auto _ : state) benchmark::DoNotOptimize(load_dep_graph(dir));
}
BENCHMARK(BM_LoadGraph)->Unit(benchmark::kMillisecond);

// graph.bin keeping only the callers list (the rest checked, then dropped).
void BM_LoadCallersParts(benchmark::State& state) {
    const std::string dir = state_dir();
    for (auto _ : state) benchmark::DoNotOptimize(load_dep_graph(dir, kCalledByPart));
}
BENCHMARK(BM_LoadCallersParts)->Unit(benchmark::kMillisecond);

// A query's load once the index is kept: the lock, two opens and the lookup.
void BM_QueryInputsKept(benchmark::State& state) {
    const std::string dir = state_dir();
    for (auto _ : state) {
        QueryLoad load = load_query_inputs(dir, kCalledByPart);
        benchmark::DoNotOptimize(load.inputs);
    }
}
BENCHMARK(BM_QueryInputsKept)->Unit(benchmark::kMillisecond);

void BM_AdjacencyAndCallers(benchmark::State& state) {
    const QueryLoad load = load_query_inputs(state_dir(), kCalledByPart);
    if (!load.inputs) {
        state.SkipWithError("no index");
        return;
    }
    const SymbolIndex& index = load.inputs->index();
    for (auto _ : state) {
        const EdgeTargetsIndex called_by(load.inputs->graph->graph().symbol_called_by, index.symbols.size());
        benchmark::DoNotOptimize(query_callers(index, called_by, "append"));
    }
}
BENCHMARK(BM_AdjacencyAndCallers)->Unit(benchmark::kMillisecond);

void BM_KeptCallers(benchmark::State& state) {
    const QueryLoad load = load_query_inputs(state_dir(), kCalledByPart);
    if (!load.inputs) {
        state.SkipWithError("no index");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(query_callers(load.inputs->index(), load.inputs->graph->called_by(), "append"));
    }
}
BENCHMARK(BM_KeptCallers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

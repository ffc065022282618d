// Repository map build time on large real source trees (Google Benchmark).
// The trees are walked and parsed once with the engine's symbol pass; the
// timed parts are the importance scoring, the symbol ranking and the whole
// map build.
//   repomap [benchmark flags]   roots from REPOMAP_BENCH_ROOTS (space-separated)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "importance/file_importance.hpp"
#include "parser/language.hpp"
#include "repomap/map_method.hpp"
#include "repomap/rank.hpp"
#include "repomap/repo_map.hpp"
#include "scanner/symbol_pass.hpp"

namespace {

namespace fs = std::filesystem;

// Used only when REPOMAP_BENCH_ROOTS is unset; bench_repo skips any listed root that is not a
// directory, so a missing path just leaves it out of the repository.
constexpr const char* kDefaultRoots = "/usr/include /usr/lib/python3.11 /usr/lib/python3/dist-packages /usr/lib/node_modules";
using tarvelline::model::RepoFile;
using tarvelline::model::Repository;

// 50 * 1024 * 1024 bytes; larger files are skipped, as are files whose size cannot be read.
constexpr std::uintmax_t kMaxFileSize = 52428800;

// Every regular file with a language the parser knows, its relative path
// prefixed with the root's own name so several roots form one repository.
void add_root(Repository& repo, const fs::path& root) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // Each successful filesystem call clears ec. Errors from the per-entry queries below are
    // therefore cleared by the next increment(ec), and only a failed construction or increment
    // ends the walk of this root.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        // The extension keeps its dot, so size < 2 rejects both no extension and a bare "."; ".py"
        // becomes "py" for the lookup and for f.language.
        if (ext.size() < 2 || !tarvelline::parser::language_from_extension(ext.substr(1))) continue;
        const auto size = it->file_size(ec);
        if (ec || size > kMaxFileSize) continue;
        RepoFile f;
        f.path = p;
        // Prefixing the root's own name keeps files from different roots apart, e.g.
        // /usr/include/stdio.h under root /usr/include becomes "include/stdio.h".
        f.relative_path = (root.filename() / fs::relative(p, root, ec)).generic_string();
        f.language = ext.substr(1);
        f.size_bytes = size;
        // Takes one token per four bytes, so a 4000-byte file counts 1000.
        f.token_count.claude = static_cast<std::uint32_t>(size / 4);
        repo.files.push_back(std::move(f));
    }
}

Repository& bench_repo() {
    // A function-local static, so the walk, symbol pass, scoring and graph report run once, on the
    // first call, and every benchmark shares the result.
    static Repository repo = [] {
        Repository r;
        r.name = "bench";
        const char* env = std::getenv("REPOMAP_BENCH_ROOTS");
        std::istringstream roots(env ? env : kDefaultRoots);
        std::string root;
        while (roots >> root)
            if (fs::is_directory(root)) add_root(r, root);
        const auto t0 = std::chrono::steady_clock::now();
        // Timed on its own and reported on stderr, since it runs before any benchmark starts its
        // timer.
        tarvelline::scanner::extract_symbols_parallel(r.files);
        const double parse_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.metadata.total_files = static_cast<std::uint32_t>(r.files.size());
        // Scored here so that the ranking and map benchmarks read files that already carry
        // importance.
        tarvelline::importance::score_file_importance(r.files);
        std::size_t symbols = 0;
        for (const auto& f : r.files) symbols += f.symbols.size();
        // Built only to report the edge count; the benchmarks build their own graphs.
        const auto graph = tarvelline::repomap::build_symbol_graph(r);
        std::fprintf(stderr, "repomap bench: %zu files, %zu symbols, %llu edges (symbol pass %.2fs, roots: %s)\n",
                     r.files.size(), symbols, static_cast<unsigned long long>(graph.links.edge_count()), parse_s,
                     env ? env : kDefaultRoots);
        return r;
    }();
    return repo;
}

// Counters describe the shared repository, so they are the same for every benchmark and do not
// depend on the iteration count.
void set_counters(benchmark::State& state) {
    std::size_t symbols = 0;
    for (const auto& f : bench_repo().files) symbols += f.symbols.size();
    state.counters["files"] = static_cast<double>(bench_repo().files.size());
    state.counters["symbols"] = static_cast<double>(symbols);
}

void BM_ScoreImportance(benchmark::State& state) {
    for (auto _ : state) {
        // The copy is made with the timer paused, so each iteration scores a fresh copy, only the
        // scoring is measured, and the shared repository is never changed.
        state.PauseTiming();
        auto files = bench_repo().files;
        state.ResumeTiming();
        tarvelline::importance::score_file_importance(files);
        benchmark::DoNotOptimize(files.data());
    }
    set_counters(state);
}

void BM_BuildSymbolGraph(benchmark::State& state) {
    for (auto _ : state) {
        auto graph = tarvelline::repomap::build_symbol_graph(bench_repo());
        benchmark::DoNotOptimize(graph.links.run_sources.data());
    }
    set_counters(state);
}

void BM_PageRank(benchmark::State& state) {
    // The graph is built once, outside the loop, so only page_rank is timed.
    const auto graph = tarvelline::repomap::build_symbol_graph(bench_repo());
    // The argument set at registration picks the mode: 0 runs sequentially, any other value in
    // parallel.
    const auto execution = state.range(0) ? tarvelline::repomap::RankExecution::Parallel
                                          : tarvelline::repomap::RankExecution::Sequential;
    for (auto _ : state) {
        auto result = tarvelline::repomap::page_rank(graph.links, execution);
        benchmark::DoNotOptimize(result.ranks.data());
    }
    set_counters(state);
    state.counters["edges"] = static_cast<double>(graph.links.edge_count());
}

void BM_RankSymbols(benchmark::State& state) {
    for (auto _ : state) {
        auto ranking = tarvelline::repomap::rank_symbols(bench_repo());
        benchmark::DoNotOptimize(ranking.node_scores.data());
    }
    set_counters(state);
}

void BM_RankSymbolsSequential(benchmark::State& state) {
    for (auto _ : state) {
        auto ranking = tarvelline::repomap::rank_symbols(bench_repo(), tarvelline::repomap::RankExecution::Sequential);
        benchmark::DoNotOptimize(ranking.node_scores.data());
    }
    set_counters(state);
}

void BM_BuildRepoMap(benchmark::State& state) {
    tarvelline::repomap::RepoMapOptions options;
    options.max_symbols = 50;
    options.map_budget = 2000;
    for (auto _ : state) {
        auto map = tarvelline::repomap::build_repo_map(options, bench_repo());
        benchmark::DoNotOptimize(map.key_symbols.data());
    }
    set_counters(state);
}

// The body of Tarvelline.map: copy, filter, score, build.
void BM_MapMethod(benchmark::State& state) {
    for (auto _ : state) {
        auto map = tarvelline::repomap::map_held_repository(bench_repo(), 2000, 50);
        benchmark::DoNotOptimize(map.key_symbols.data());
    }
    set_counters(state);
}

BENCHMARK(BM_ScoreImportance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSymbolGraph)->Unit(benchmark::kMillisecond);
// Registers two runs, Arg(0) for sequential and Arg(1) for parallel ranking.
BENCHMARK(BM_PageRank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankSymbolsSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRepoMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapMethod)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Bad flags are rejected before the slow walk and parse in bench_repo.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench_repo();  // walk and parse before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

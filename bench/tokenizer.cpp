// Token-counting throughput: the exact o200k_base and cl100k_base counters on one
// thread over a corpus of real source text, the cost of building each encoder, and
// the cached-count path. bench/tokenizer.sh prepares the corpus, runs the reference
// tokenizer on the same text and prints the comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tokenizer/core.hpp"
#include "tokenizer/encoders.hpp"

namespace tok = tarvelline::tokenizer;

namespace {

const std::string& corpus() {
    static const std::string text = [] {
        const char* path = std::getenv("TARVELLINE_TOKENIZER_CORPUS");
        if (!path) {
            std::fprintf(stderr, "set TARVELLINE_TOKENIZER_CORPUS to a UTF-8 text file (bench/tokenizer.sh does)\n");
            std::exit(2);
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }();
    return text;
}

// The corpus cut into pieces of about 4 KiB at line ends, the size of a typical
// source file, for the cached path.
const std::vector<std::string_view>& corpus_chunks() {
    static const std::vector<std::string_view> chunks = [] {
        std::vector<std::string_view> out;
        const std::string& text = corpus();
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', std::min(text.size(), at + 4096));
            end = end == std::string::npos ? text.size() : end + 1;
            out.emplace_back(text.data() + at, end - at);
            at = end;
        }
        return out;
    }();
    return chunks;
}

void BM_ExactCount(benchmark::State& state, tok::Encoding e) {
    const std::string& text = corpus();
    tok::encoder_for(e);
    std::uint64_t tokens = 0;
    for (auto _ : state) {
        tokens = tok::encoder_for(e).count(text);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}
// Wall-clock rates, as the reference is measured.
BENCHMARK_CAPTURE(BM_ExactCount, o200k_base, tok::Encoding::O200kBase)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExactCount, cl100k_base, tok::Encoding::Cl100kBase)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_EncoderBuild(benchmark::State& state, tok::Encoding e) {
    for (auto _ : state) benchmark::DoNotOptimize(tok::build_encoder(e));
}
BENCHMARK_CAPTURE(BM_EncoderBuild, o200k_base, tok::Encoding::O200kBase)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncoderBuild, cl100k_base, tok::Encoding::Cl100kBase)->Unit(benchmark::kMillisecond);

// Every call a cache hit: the text is hashed and one shard is read.
void BM_CachedCount(benchmark::State& state) {
    const auto& chunks = corpus_chunks();
    const tok::Tokenizer tokenizer{true, true};
    for (auto c : chunks) tok::count_tokens_for_model(tokenizer, c, tarvelline::model::TokenModel::Gpt4o);
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const auto c = chunks[i];
        benchmark::DoNotOptimize(tok::count_tokens_for_model(tokenizer, c, tarvelline::model::TokenModel::Gpt4o));
        bytes += c.size();
        if (++i == chunks.size()) i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["chunk_bytes"] = static_cast<double>(corpus().size()) / static_cast<double>(chunks.size());
}
BENCHMARK(BM_CachedCount)->UseRealTime();

// All ten counts of a file, as a scan does: two cached exact counts and the estimates.
void BM_CachedAllModels(benchmark::State& state) {
    const auto& chunks = corpus_chunks();
    const tok::Tokenizer tokenizer{true, true};
    for (auto c : chunks) tok::count_tokens_all_models(tokenizer, c);
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const auto c = chunks[i];
        benchmark::DoNotOptimize(tok::count_tokens_all_models(tokenizer, c));
        bytes += c.size();
        if (++i == chunks.size()) i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CachedAllModels)->UseRealTime();

double first_use_ms(const tok::BytePairEncoder& (*get)()) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(&get());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // The process's first use of each encoder, page faults of the embedded table included.
    const double o200k_ms = first_use_ms(tok::o200k_encoder);
    const double cl100k_ms = first_use_ms(tok::cl100k_encoder);
    benchmark::AddCustomContext("o200k_base_first_use_ms", std::to_string(o200k_ms));
    benchmark::AddCustomContext("cl100k_base_first_use_ms", std::to_string(cl100k_ms));
    benchmark::AddCustomContext("corpus_bytes", std::to_string(corpus().size()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

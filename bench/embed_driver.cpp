// Driver for bench/embed.sh: runs the embedding pipeline alone (no Python)
// over a repository and prints its time, so the engine's share of a call can
// be told from the building of the result dicts.
//   embed_driver <repository> [threads (0 = all cores)]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "embedding/pipeline.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: embed_driver <repository> [threads]\n");
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    std::unique_ptr<tbb::global_control> limit;
    if (threads > 0) limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);

    tarvelline::embedding::EmbedChunker chunker;
    chunker.settings.include_tests = true;
    chunker.security_scanner = tarvelline::security::new_security_scanner();
    const auto start = std::chrono::steady_clock::now();
    auto result = tarvelline::embedding::embed_repository(chunker, argv[1]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().message().c_str());
        return 1;
    }
    std::size_t bytes = 0;
    for (const auto& chunk : result.value()) bytes += chunk.content.size();
    std::printf("seconds=%.3f chunks=%zu chunk_bytes=%zu threads=%d\n", seconds, result.value().size(), bytes,
                threads > 0 ? threads : tbb::info::default_concurrency());
    return 0;
}

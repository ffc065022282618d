// build_symbol_index on one tree: wall time, files/s, counts. Used by bench/index.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "index/builder/core.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <root>\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto result = tarvelline::index::build_symbol_index(argv[1], {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().message().c_str());
        return 1;
    }
    const auto& built = result.value();
    std::printf("seconds=%.3f files=%zu symbols=%zu calls=%zu references=%zu imports=%zu\n", seconds,
                built.index.files.size(), built.index.symbols.size(), built.graph.symbol_calls.size(),
                built.graph.symbol_references.size(), built.graph.file_imports.size());
    return 0;
}

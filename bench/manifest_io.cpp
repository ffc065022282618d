// The embedding manifest's costs, the driver of bench/embed_manifest.sh.
//   manifest_io io DIR [ENTRIES]        writes a manifest of ENTRIES (default 100000)
//                                       entries into DIR and reads it back: best wall
//                                       time of each over 5 rounds, and the file size
//   manifest_io steps ROOT FILE ROUNDS  in-process split of embed's time on ROOT: the
//                                       chunking, then the manifest steps of a first
//                                       run, a rerun, and a rerun after FILE (below
//                                       ROOT) got one more line; best of ROUNDS each
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "embedding/manifest.hpp"
#include "embedding/manifest_file.hpp"
#include "embedding/manifest_sync.hpp"
#include "embedding/pipeline.hpp"

namespace {

using namespace tarvelline::embedding;
using Clock = std::chrono::steady_clock;

// Keys, ids and hashes shaped like a real run's: paths in a few hundred
// directories, one id and 64-digit hash per entry.
EmbedManifest large_manifest(std::size_t entries) {
    EmbedManifest m = new_embed_manifest("/srv/repositories/project", EmbedSettings{});
    char hash[65];
    for (std::size_t i = 0; i < entries; ++i) {
        std::snprintf(hash, sizeof hash, "%016zx%016zx%016zx%016zx", i * 2654435761u, i, ~i, i * 40503u);
        const std::string key = "src/module_" + std::to_string(i / 300) + "/file_" + std::to_string(i / 12) +
                                ".py::symbol_name_" + std::to_string(i) + "::function";
        m.chunks.emplace_hint(m.chunks.end(), key,
                              ManifestEntry{"ec_" + std::string(hash, 32), hash, static_cast<std::uint32_t>(i % 900),
                                            {static_cast<std::uint32_t>(i % 5000), static_cast<std::uint32_t>(i % 5000 + 30)}});
    }
    return m;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int io(const std::string& dir, std::size_t entries) {
    const std::string path = dir + "/bench-manifest.bin";
    EmbedManifest manifest = large_manifest(entries);

    double best_write = 1e300, best_read = 1e300;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        if (auto failure = write_embed_manifest(manifest, path)) {
            std::fprintf(stderr, "write failed: %s\n", failure->message().c_str());
            return 1;
        }
        best_write = std::min(best_write, ms_since(start));

        start = Clock::now();
        auto read = read_embed_manifest(path);
        best_read = std::min(best_read, ms_since(start));
        if (!read || !read.value() || read.value()->chunks.size() != entries) {
            std::fprintf(stderr, "read failed\n");
            return 1;
        }
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::printf("%zu entries, %.1f MB: write %.1f ms, read %.1f ms (best of 5)\n", entries,
                static_cast<double>(file.tellg()) / 1e6, best_write, best_read);
    return 0;
}

int steps(const std::string& root, const std::string& edited_file, int rounds) {
    EmbedChunker chunker;  // the run `embed` makes with its defaults
    chunker.security_scanner = tarvelline::security::new_security_scanner();
    const std::string manifest = root + "/.tarvelline-embed.bin";
    const std::string victim = root + "/" + edited_file;
    std::string original;
    {
        std::ifstream in(victim, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    double chunking = 1e300, first = 1e300, rerun = 1e300, edit = 1e300;
    std::size_t chunk_count = 0;
    const auto run = [&](double& manifest_best) {
        auto start = Clock::now();
        auto chunks = embed_repository(chunker, root);
        chunking = std::min(chunking, ms_since(start));
        if (!chunks) throw std::runtime_error(chunks.error().message());
        chunk_count = chunks.value().size();
        start = Clock::now();
        auto diff = sync_embed_manifest(chunks.value(), manifest, root, chunker.settings);
        manifest_best = std::min(manifest_best, ms_since(start));
        if (!diff) throw std::runtime_error(diff.error().message());
    };
    for (int round = 0; round < rounds; ++round) {
        ::unlink(manifest.c_str());
        run(first);
        run(rerun);
        std::ofstream(victim, std::ios::binary) << original << "\nint bench_edit_marker = 1;\n";
        run(edit);
        std::ofstream(victim, std::ios::binary) << original;
    }
    ::unlink(manifest.c_str());
    std::printf("%zu chunks: chunking %.1f ms; manifest steps: first run %.1f ms, rerun %.1f ms, after an edit %.1f ms; "
                "whole rerun / first run %.3fx, after an edit %.3fx\n",
                chunk_count, chunking, first, rerun, edit, (chunking + rerun) / (chunking + first),
                (chunking + edit) / (chunking + first));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "io" && argc >= 3) return io(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100000);
    if (mode == "steps" && argc == 5) return steps(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: manifest_io io DIR [ENTRIES] | manifest_io steps ROOT FILE ROUNDS\n");
    return 2;
}

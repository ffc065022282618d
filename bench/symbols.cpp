// Driver for bench/symbols.sh: runs the parallel symbol pass over the files
// named in a list (one path per line) and prints its throughput.
//   symbols <file-list> [threads (0 = all cores)]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parser/language.hpp"
#include "scanner/symbol_pass.hpp"

namespace {

using tarvelline::parser::Language;

// A name the pass accepts for each language (the walk chooses such names).
const char* language_name(Language language) {
    static const char* kNames[] = {"python", "javascript", "typescript", "rust", "go", "java", "c", "cpp",
                                   "csharp", "ruby", "bash", "php", "kotlin", "swift", "scala", "haskell",
                                   "elixir", "clojure", "ocaml", "fsharp", "lua", "r"};
    return kNames[static_cast<std::size_t>(language)];
}

std::vector<tarvelline::model::RepoFile> load_list(const char* list_path) {
    std::vector<tarvelline::model::RepoFile> files;
    std::ifstream in(list_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        tarvelline::model::RepoFile file;
        file.path = line;
        std::error_code ec;
        file.size_bytes = std::filesystem::file_size(file.path, ec);
        const std::string name = file.path.filename().string();
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            if (auto language = tarvelline::parser::language_from_extension(name.substr(dot + 1))) {
                file.language = language_name(*language);
            }
        }
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file-list> [threads]\n", argv[0]);
        return 2;
    }
    const int requested = argc > 2 ? std::atoi(argv[2]) : 0;
    const int threads = requested > 0 ? requested : tbb::info::default_concurrency();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));

    auto files = load_list(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    tarvelline::scanner::extract_symbols_parallel(files);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t bytes = 0, symbols = 0, parsed = 0;
    for (const auto& f : files) {
        if (f.content) {
            bytes += f.content->size();
            ++parsed;
        }
        symbols += f.symbols.size();
    }
    // Cold run: parser set-up and query compilation are included.
    std::printf("threads=%d files=%zu read=%zu bytes=%zu symbols=%zu seconds=%.3f files_per_s=%.0f\n", threads,
                files.size(), parsed, bytes, symbols, seconds, static_cast<double>(files.size()) / seconds);
    return 0;
}

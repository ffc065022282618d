// Driver for bench/symbols.sh. Three modes over the files named in a list
// (one path per line):
//   symbols <file-list> [threads]
//       the parallel symbol pass (reads included) and its throughput;
//   symbols --languages <file-list> [threads] [rounds]
//       per language, the processor time of a bare tree-sitter parse against
//       that of the symbol pass over the same texts on the same threads, and
//       between them a parse plus a run of the language's query, the part of
//       the pass that the tree-sitter runtime does;
//   symbols --digest <file-list> [threads]
//       one line per file with a digest of every field of every symbol, then
//       a digest of them all, to show two builds give byte-identical symbols.
// threads: 0 (the default) is every core.
#include <sys/resource.h>
#include <unistd.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "parser/grammars.hpp"
#include "parser/language.hpp"
#include "parser/language_setup.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/content_pass.hpp"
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

std::optional<Language> language_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return tarvelline::parser::language_from_extension(std::string_view(name).substr(dot + 1));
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
        if (auto language = language_of(file.path)) file.language = language_name(*language);
        files.push_back(std::move(file));
    }
    return files;
}

double process_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cost {
    double cpu = 0;
    double wall = 0;
};

// Runs `work(i)` for every text, largest first and one text a task, as the
// symbol pass schedules its files; returns the processor and wall time.
template <class Work>
Cost timed_parallel(const std::vector<const std::string*>& texts, Work&& work) {
    const double cpu_start = process_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, texts.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) work(i);
                      },
                      tbb::simple_partitioner());
    return {process_cpu_seconds() - cpu_start,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count()};
}

// The reference: one parser per thread, set to the grammar, parse, free the tree.
struct BareParser {
    TSParser* parser = ts_parser_new();
    ~BareParser() { ts_parser_delete(parser); }
};

TSTree* bare_tree(const std::string& text, Language language) {
    thread_local BareParser bare;
    ts_parser_set_language(bare.parser, tarvelline::parser::grammar_for(language));
    return ts_parser_parse_string(bare.parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
}

void bare_parse(const std::string& text, Language language) { ts_tree_delete(bare_tree(text, language)); }

// The bare parse, then every match of the query the pass runs, read and dropped.
void parse_and_query(const std::string& text, Language language, const TSQuery* query) {
    struct Cursor {
        TSQueryCursor* cursor = ts_query_cursor_new();
        ~Cursor() { ts_query_cursor_delete(cursor); }
    };
    thread_local Cursor cursor;
    TSTree* tree = bare_tree(text, language);
    ts_query_cursor_exec(cursor.cursor, query, ts_tree_root_node(tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.cursor, &match)) {
    }
    ts_tree_delete(tree);
}

std::size_t symbol_pass(const std::string& text, Language language) {
    auto symbols = tarvelline::parser::parse_with_thread_parser(tarvelline::parser::ThreadParser::Pass, text, language);
    return symbols ? symbols.value().size() : 0;
}

int run_languages(const char* list, int rounds) {
    static constexpr std::array kReported{Language::Python, Language::C,          Language::Rust, Language::JavaScript,
                                          Language::TypeScript, Language::Go, Language::Java};
    auto files = load_list(list);
    tarvelline::scanner::load_file_contents(files);
    std::printf("%-11s %7s %8s %12s %13s %12s %7s %10s %10s\n", "language", "files", "MB", "bare ms/MB",
                "+query ms/MB", "pass ms/MB", "ratio", "bare wall", "pass wall");
    for (const Language language : kReported) {
        std::vector<const std::string*> texts;
        std::size_t bytes = 0;
        for (const auto& file : files) {
            if (!file.content || language_of(file.path) != language) continue;
            texts.push_back(&*file.content);
            bytes += file.content->size();
        }
        if (texts.empty()) continue;
        const auto query = tarvelline::parser::compile_super_query(language);
        if (!query) {
            std::fprintf(stderr, "%s: %s\n", language_name(language), query.error().text.c_str());
            return 1;
        }
        const TSQuery* raw_query = query.value()->query.get();
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
        // Warm: queries compiled, parsers made, pages touched; then the two
        // sides take turns and the best of each counts.
        timed_parallel(texts, [&](std::size_t i) { symbol_pass(*texts[i], language); });
        Cost bare{1e300, 1e300}, queried{1e300, 1e300}, pass{1e300, 1e300};
        const auto keep_best = [](Cost& best, Cost round) {
            best = {std::min(best.cpu, round.cpu), std::min(best.wall, round.wall)};
        };
        for (int round = 0; round < rounds; ++round) {
            keep_best(bare, timed_parallel(texts, [&](std::size_t i) { bare_parse(*texts[i], language); }));
            keep_best(queried,
                      timed_parallel(texts, [&](std::size_t i) { parse_and_query(*texts[i], language, raw_query); }));
            keep_best(pass, timed_parallel(texts, [&](std::size_t i) { symbol_pass(*texts[i], language); }));
        }
        const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
        std::printf("%-11s %7zu %8.1f %12.1f %13.1f %12.1f %6.2fx %9.2fs %9.2fs\n",
                    std::string(tarvelline::parser::display_name(language)).c_str(), texts.size(), mb,
                    bare.cpu * 1000.0 / mb, queried.cpu * 1000.0 / mb, pass.cpu * 1000.0 / mb, pass.cpu / bare.cpu,
                    bare.wall, pass.wall);
        std::fflush(stdout);
    }
    return 0;
}

// FNV-1a over every field, each preceded by its length or a presence byte,
// so that no two different symbol lists share a byte stream.
struct Digest {
    std::uint64_t value = 0xcbf29ce484222325ULL;

    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ULL;
    }
    template <class T>
    void number(T n) {
        bytes(&n, sizeof n);
    }
    void text(std::string_view s) {
        number<std::uint64_t>(s.size());
        bytes(s.data(), s.size());
    }
    void maybe(const std::optional<std::string>& s) {
        number<std::uint8_t>(s.has_value());
        if (s) text(*s);
    }
    void list(const std::vector<std::string>& items) {
        number<std::uint64_t>(items.size());
        for (const auto& item : items) text(item);
    }
};

std::uint64_t digest_symbols(const std::vector<tarvelline::model::Symbol>& symbols) {
    Digest d;
    d.number<std::uint64_t>(symbols.size());
    for (const auto& s : symbols) {
        d.text(s.name);
        d.number(static_cast<std::uint8_t>(s.kind));
        d.maybe(s.signature);
        d.maybe(s.docstring);
        d.number(s.start_line);
        d.number(s.end_line);
        d.number(s.references);
        d.number(s.importance);
        d.maybe(s.parent);
        d.number(static_cast<std::uint8_t>(s.visibility));
        d.list(s.calls);
        d.maybe(s.extends);
        d.list(s.implements);
        d.number(s.start_byte);
        d.number(s.end_byte);
    }
    return d.value;
}

int run_digest(const char* list) {
    auto files = load_list(list);
    tarvelline::scanner::extract_symbols_parallel(files);
    Digest all;
    std::size_t symbols = 0;
    for (const auto& file : files) {
        const std::uint64_t digest = digest_symbols(file.symbols);
        std::printf("%016" PRIx64 " %zu %s\n", digest, file.symbols.size(), file.path.c_str());
        all.number(digest);
        all.number<std::uint8_t>(file.content.has_value());
        symbols += file.symbols.size();
    }
    std::printf("total %016" PRIx64 " files=%zu symbols=%zu\n", all.value, files.size(), symbols);
    return 0;
}

int run_pass(const char* list, int threads) {
    auto files = load_list(list);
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

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        mode = argv[1];
        first = 2;
    }
    if (argc <= first || (!mode.empty() && mode != "--languages" && mode != "--digest")) {
        std::fprintf(stderr, "usage: %s [--languages|--digest] <file-list> [threads] [rounds]\n", argv[0]);
        return 2;
    }
    const char* list = argv[first];
    const int requested = argc > first + 1 ? std::atoi(argv[first + 1]) : 0;
    const int threads = requested > 0 ? requested : tbb::info::default_concurrency();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));

    if (mode == "--languages") {
        const int rounds = argc > first + 2 ? std::max(1, std::atoi(argv[first + 2])) : 3;
        std::printf("nproc=%ld threads=%d rounds=%d (processor time, best round; texts preloaded)\n",
                    ::sysconf(_SC_NPROCESSORS_ONLN), threads, rounds);
        return run_languages(list, rounds);
    }
    if (mode == "--digest") return run_digest(list);
    return run_pass(list, threads);
}

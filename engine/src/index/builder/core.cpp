/*
 * Builds a symbol index for a directory tree: it walks the canonical root for source files and the
 * project files that place imports, parses them, numbers files and symbols into one index, then
 * builds a dependency graph and ranks files and symbols with PageRank. build_symbol_index runs
 * these steps in a fixed order, and the phase clock times each one as it ends. A prior build is
 * passed to parsing. When the digest of the graph's inputs matches that build, it supplies the
 * graph and its ranks whole.
 */
#include "index/builder/core.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "index/builder/dep_graph.hpp"
#include "index/builder/graph_inputs.hpp"
#include "index/builder/head_commit.hpp"
#include "index/builder/index_language.hpp"
#include "index/builder/pagerank.hpp"
#include "index/builder/phase_clock.hpp"
#include "index/builder/parse_files.hpp"
#include "index/builder/prior_build.hpp"
#include "index/import_resolution.hpp"
#include "index/lookups.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/file_kinds.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {
namespace {

bool root_exists(std::string_view root) {
    // An embedded NUL would cut the path short at c_str() and stat a different path, so such a
    // root is refused up front.
    if (root.empty() || root.find('\0') != std::string_view::npos) return false;
    struct stat st {};
    return ::stat(std::string(root).c_str(), &st) == 0;
}

// Files are walked and read below the canonical root: reads refuse any path
// that leads out of it, which they can only tell from a canonical prefix.
std::string canonical_root(std::string_view root) {
    // realpath with a null buffer allocates its result, which the unique_ptr frees with std::free;
    // on failure the root is used as given.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(std::string(root).c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string(root);
}

struct CollectedFiles {
    std::vector<scanner::WalkedFile> sources;  // the files to index
    std::vector<ImportMarker> markers;         // Cargo.toml and go.mod files, which place imports
};

// The regular files of a known language, at most `max_file_size` bytes, in
// walk order, and beside them the project files that import resolution reads.
CollectedFiles collect_source_files(std::string_view root, const IndexBuildOptions& options) {
    scanner::WalkOptions walk;
    walk.include_hidden = true;  // hidden directories are dropped by the entry filter, hidden files kept
    walk.skip_git_entries = true;
    walk.file_links = scanner::FileLinkPolicy::InsideRootOnly;
    walk.filter = [&](const scanner::WalkEntryInfo& entry) { return walk_entry_filter(entry, options.exclude); };
    // Both kinds of name must survive the walk: sources are parsed, and markers are read for
    // import resolution.
    walk.keep_file_name = [](std::string_view name) {
        return index_language_of_name(name) != IndexLanguage::Unknown || is_import_marker_name(name);
    };
    scanner::WalkResult walked = scanner::walk_files(root, walk);
    CollectedFiles kept;
    kept.sources.reserve(walked.files.size());
    for (scanner::WalkedFile& file : walked.files) {
        // The size limit applies to markers as well as sources, so an oversized go.mod is dropped
        // too.
        if (file.size > options.max_file_size) continue;
        const std::string_view name = scanner::file_name_of(file.path);
        // The language test comes first, so a name that is both a known language and a marker goes
        // to the sources.
        if (index_language_of_name(name) != IndexLanguage::Unknown) {
            kept.sources.push_back(std::move(file));
        } else if (is_import_marker_name(name)) {
            // A go.mod's module line and a Cargo.toml's package and workspace place imports.
            ImportMarker marker{text::utf8_lossy(file.relative()), {}};
            // An unreadable marker is still listed, with empty text.
            marker.text = scanner::read_text_file(file.path, file.relative()).value_or("");
            kept.markers.push_back(std::move(marker));
        }
    }
    return kept;
}

std::uint64_t seconds_since_epoch() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // A clock set before the epoch yields 0 rather than a wrapped huge value.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

struct Numbered {
    std::vector<FileDerivations> derived;
    std::vector<std::optional<ContentHash>> entry_digests;
    std::vector<std::optional<ContentHash>> graph_digests;
};

// Files get ids in list order, their symbols the next free ids in list order.
Numbered number_files(std::vector<IndexedFileData>&& parsed, SymbolIndex& index) {
    Numbered out;
    std::size_t symbol_total = 0;
    for (const IndexedFileData& data : parsed) symbol_total += data.symbols.size();
    index.files.reserve(parsed.size());
    index.symbols.reserve(symbol_total);
    out.derived.reserve(parsed.size());
    out.entry_digests.reserve(parsed.size());
    out.graph_digests.reserve(parsed.size());
    for (IndexedFileData& data : parsed) {
        const auto file_id = static_cast<std::uint32_t>(index.files.size());
        const auto start = static_cast<std::uint32_t>(index.symbols.size());
        IndexFile file;
        file.id = file_id;
        file.path = std::move(data.path);
        file.language = data.language;
        file.content_hash = data.content_hash;
        file.symbols_start = start;
        for (IndexSymbol& symbol : data.symbols) {
            symbol.id += start;
            symbol.file_id = file_id;
            if (symbol.parent) *symbol.parent += start;
            index.symbols.push_back(std::move(symbol));
        }
        file.symbols_end = static_cast<std::uint32_t>(index.symbols.size());
        file.imports = std::move(data.imports);
        file.lines = data.lines;
        file.tokens = data.tokens;
        index.files.push_back(std::move(file));
        out.derived.push_back(std::move(data.derived));
        out.entry_digests.push_back(data.entry_digest);
        out.graph_digests.push_back(data.graph_digest);
        // Swapping with an empty vector releases the moved-from symbols' storage now, not when
        // `parsed` dies.
        std::vector<IndexSymbol>().swap(data.symbols);
    }
    return out;
}

}  // namespace

// Returning true keeps the entry. .git is dropped whether file or directory, other files are kept,
// directories starting with '.' are dropped, and excluded directories match by exact name only.
bool walk_entry_filter(const scanner::WalkEntryInfo& entry, const std::vector<std::string>& excluded) {
    const std::string_view name = entry.name;
    if (name.empty() || name == "." || name == ".." || !text::is_valid_utf8(name)) return true;
    if (name == ".git") return false;
    if (!entry.is_dir) return true;
    if (name.front() == '.') return false;
    return std::find(excluded.begin(), excluded.end(), name) == excluded.end();
}

std::string index_repo_name(std::string_view root) {
    // For example, "/home/x/repo/./" loses its trailing slash, then its "/." suffix's dot, then
    // the slash again, and yields "repo". A root of "/" stays "/", its last part is empty, and the
    // result is "unknown".
    std::string_view path = root;
    while (true) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        if (path.size() > 2 && path.ends_with("/.")) {
            path.remove_suffix(1);
            continue;
        }
        break;
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || !text::is_valid_utf8(last)) return "unknown";
    return std::string(last);
}

IndexBuildResult build_symbol_index(std::string_view root, const IndexBuildOptions& options,
                                    IndexBuildPhases* phases, const PriorBuild* prior) {
    // The error carries the root as given.
    if (!root_exists(root)) return IndexBuildError{std::string(root)};
    PhaseClock clock(phases);
    BuiltIndex built;
    SymbolIndex& index = built.index;
    index.version = 1;
    index.repo_name = index_repo_name(root);

    // Files are read below the canonical path, while the head commit below is read from the root
    // as given.
    const std::string canonical = canonical_root(root);
    const CollectedFiles collected = collect_source_files(canonical, options);
    clock.lap(&IndexBuildPhases::walk, &IndexBuildPhases::walk_cpu);
    std::vector<IndexedFileData> parsed = parse_index_files(collected.sources, prior);
    clock.lap(&IndexBuildPhases::parse, &IndexBuildPhases::parse_cpu);
    index.created_at = seconds_since_epoch();
    index.commit_hash = read_head_commit(root);
    Numbered numbered = number_files(std::move(parsed), index);
    // Lookups are rebuilt only after numbering, since they need the global file and symbol ids.
    rebuild_lookups(index);
    clock.lap(&IndexBuildPhases::number, &IndexBuildPhases::number_cpu);

    DepGraph& graph = built.graph;
    built.graph_inputs = graph_inputs_digest(index, numbered.graph_digests, collected.markers);
    std::optional<DepGraph> earlier;
    // Reuse needs both a prior build and a digest; without a digest the graph is always built
    // anew.
    if (prior && built.graph_inputs) earlier = prior->graph_built_from(*built.graph_inputs);
    if (earlier) {
        // Nothing the graph derives from changed: the earlier graph and ranks are this build's.
        graph = std::move(*earlier);
        clock.lap(&IndexBuildPhases::graph, &IndexBuildPhases::graph_cpu);
    } else {
        // The references phase is timed only when the caller asked for phases.
        build_dep_graph(index, collected.markers, numbered.derived, graph, phases ? &phases->references : nullptr);
        clock.lap(&IndexBuildPhases::graph, &IndexBuildPhases::graph_cpu);
        const auto file_count = static_cast<std::uint32_t>(index.files.size());
        const auto symbol_count = static_cast<std::uint32_t>(index.symbols.size());
        // File ranks follow imports alone, while symbol ranks combine calls and references over
        // the same symbol count.
        graph.file_pagerank = compute_pagerank(build_adjacency(file_count, graph.file_imports));
        graph.symbol_pagerank =
            compute_pagerank(build_adjacency(symbol_count, graph.symbol_calls, graph.symbol_references));
    }
    // This lap is taken in both branches, so the rank phase is recorded even when the graph was
    // reused.
    clock.lap(&IndexBuildPhases::rank, &IndexBuildPhases::rank_cpu);
    // The derivations move out only here, because build_dep_graph read them above.
    built.derived = std::move(numbered.derived);
    built.entry_digests = std::move(numbered.entry_digests);
    return built;
}

}  // namespace tarvelline::index

// The symbol queries over a built index: symbols, callers, callees, references,
// the call graph, transitive callers and call sites with context.
#include <unordered_map>

#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "index/builder/core.hpp"
#include "index/call_sites.hpp"
#include "index/kind_filter.hpp"
#include "index/queries.hpp"
#include "index/query_inputs.hpp"
#include "index/source_lines.hpp"
#include "index/storage.hpp"
#include "index/transitive_callers.hpp"

namespace tarvelline::py {
namespace {

// ---- loading ------------------------------------------------------------------

// How a load failure reaches Python: the symbol queries raise OSError with the
// file's prefix, the call-site and transitive-caller functions TarvellineError
// with the storage error's text alone.
enum class LoadErrors { OsErrorWithPrefix, TarvellineError };

// Picks the Python exception for a failed load: with the TarvellineError mapping the storage
// error's text goes out as it is; otherwise the prefix names the file that failed, e.g. a failing
// index file gives "Failed to load index: " followed by that text, and any other file gives
// "Failed to load graph: ".
[[noreturn]] void raise_load_error(const index::QueryLoadError& failure, LoadErrors mapping) {
    const std::string message = failure.error.message();
    // The prefix is never added on this path, so call-site and transitive-caller errors carry only
    // the storage error's own message.
    if (mapping == LoadErrors::TarvellineError) raise_tarvelline_error(message);
    const bool index_file = failure.file == index::QueryLoadError::File::Index;
    raise_os_error((index_file ? "Failed to load index: " : "Failed to load graph: ") + message);
}

// Loads the state directory under `path` (taken literally), or takes it from
// the cache of loaded indexes, and runs `query` on it, all without the
// interpreter lock. The answer owns its texts.
template <class Query>
auto run_on_index(const std::string& path, std::optional<index::DepGraphParts> graph_parts, LoadErrors mapping,
                  Query&& query) {
    // Everything in the lambda runs with the interpreter lock released, so it must not touch
    // Python objects; the result is turned into dicts only after this call returns.
    return without_interpreter_lock([&] {
        // `graph_parts` chooses which parts of the dependency graph to load beside the index: none
        // for a plain symbol search, the called-by or calls part, or the referencing parts.
        index::QueryLoad load = index::load_query_inputs(index::state_dir_of(path), graph_parts);
        // A failed load raises before `query` runs, so `*load.inputs` below is only read after a
        // load with no error.
        if (load.error) raise_load_error(*load.error, mapping);
        // The answer is built here while the inputs are still loaded; it must own its texts
        // because the inputs are handed off on the next line.
        auto answer = query(*load.inputs);
        // The loaded inputs are moved to background release, so the caller gets its answer without
        // waiting for them to be freed.
        index::release_in_background(std::move(*load.inputs));
        return answer;
    });
}

// ---- result dicts -----------------------------------------------------------------

// A query can answer with thousands of dicts: their keys are made once per
// process and shared, instead of a new str per key per dict. Keys are the
// string literals of this file, found by address. Only touched with the
// interpreter lock held.
PyObject* dict_key(const char* key) {
    // One cached key: the literal's address and the interned str made from it.
    struct Entry {
        const char* literal;
        PyObject* object;  // kept for the life of the process
    };
    // A static vector with a linear scan: the number of distinct keys is the number of key
    // literals this file passes in, so the search stays short.
    static std::vector<Entry> keys;
    for (const Entry& entry : keys) {
        if (entry.literal == key) return entry.object;
    }
    // Interning makes the key a str that Python's own dict lookups can match quickly; a failure to
    // create it surfaces as ApiFailure.
    PyObject* object = PyUnicode_InternFromString(key);
    if (!object) throw ApiFailure{};
    keys.push_back({key, object});
    return object;
}

// Every dict entry goes through here. A null `value` means the call that built it failed, so
// ApiFailure is thrown before the dict is touched. PyDict_SetItem takes its own reference and does
// not steal `value`.
void put(PyObject* d, const char* key, Ref value) {
    if (!value) throw ApiFailure{};
    if (PyDict_SetItem(d, dict_key(key), value.get()) < 0) throw ErrorAlreadySet{};
}
// Thin wrappers that convert a number or text first and then go through `put`, so a failed
// conversion is caught by the null check there.
void put_u32(PyObject* d, const char* key, std::uint32_t v) { put(d, key, py_u32(v)); }
void put_u64(PyObject* d, const char* key, std::uint64_t v) { put(d, key, py_u64(v)); }
void put_str(PyObject* d, const char* key, std::string_view v) { put(d, key, py_text(v)); }

// The texts that many dicts of one answer show: each becomes one str,
// referenced from every dict that shows it. Kind and visibility names are the
// engine's static texts, found by address and kept for the life of the
// process (like the keys above); a file path is taken again when it is the
// one of the previous dict (results come in id order, so a file's symbols
// follow one another). Only touched with the interpreter lock held.
class SharedTexts {
public:
    // One of the engine's static names (index_kind_name, the visibility
    // labels, a reference kind): never a view of a record.
    static Ref static_name(std::string_view name) {
        // One cached name: the view's start address and length, and the str kept for it.
        struct Entry {
            const char* data;
            std::size_t size;
            PyObject* object;  // kept for the life of the process
        };
        // Lookup needs both address and size to match, so two views of the same static text with
        // different lengths would get two separate strs.
        static std::vector<Entry> names;
        for (const Entry& entry : names) {
            // On a hit the caller gets a new reference to the cached str, and the cache keeps its
            // own.
            if (entry.data == name.data() && entry.size == name.size()) return Ref::borrow(entry.object);
        }
        Ref object = py_text(name);
        if (!object) throw ApiFailure{};
        // The cache holds an extra reference taken here and never given back; the returned
        // `object` is the caller's own reference.
        names.push_back({name.data(), name.size(), Ref::borrow(object.get()).release()});
        return object;
    }

    // Makes a new str only when the path differs from the previous one. For a run of files a, a,
    // b, a this makes three strs: the second "a" reuses the first, and the last "a" is made again
    // because "b" came between.
    Ref file(std::string_view path) {
        // A null `last_file_` marks the first call, when `last_path_` is still an empty view that
        // must not be compared as a match.
        if (!last_file_ || path != last_path_) {
            last_file_ = py_text(path);
            last_path_ = path;
        }
        return Ref::borrow(last_file_.get());
    }

private:
    // Compared by content with the next path, not by address, so equal paths from different
    // records still share one str.
    std::string_view last_path_;  // views the engine's record, which outlives the conversion
    Ref last_file_;
};

// Key order in the dict is id, name, kind, file, line, end_line, then signature when present, then
// visibility; kind and visibility come from the static-name cache, and the file from the
// per-answer `texts`.
Ref symbol_dict(const index::SymbolResult& symbol, SharedTexts& texts) {
    Ref d = new_dict();
    put_u32(d.get(), "id", symbol.id);
    put_str(d.get(), "name", symbol.name);
    put(d.get(), "kind", SharedTexts::static_name(symbol.kind));
    put(d.get(), "file", texts.file(symbol.file));
    put_u32(d.get(), "line", symbol.line);
    put_u32(d.get(), "end_line", symbol.end_line);
    // A symbol with no signature gets no "signature" key at all rather than a None value.
    if (symbol.signature) put_str(d.get(), "signature", *symbol.signature);
    put(d.get(), "visibility", SharedTexts::static_name(symbol.visibility));
    return d;
}

// One SharedTexts for the whole list, so consecutive symbols of one file share a single file str.
Ref symbol_list(const std::vector<index::SymbolResult>& symbols) {
    SharedTexts texts;
    return new_list_exact(symbols, [&](const index::SymbolResult& symbol) { return symbol_dict(symbol, texts); });
}

// Each entry nests a full symbol dict for the referencing symbol; the reference kind is a static
// engine name, so it comes from the process-wide cache.
Ref reference_list(const std::vector<index::SymbolReference>& references) {
    SharedTexts texts;
    return new_list_exact(references, [&](const index::SymbolReference& reference) {
        Ref d = new_dict();
        put(d.get(), "symbol", symbol_dict(reference.symbol, texts));
        put(d.get(), "kind", SharedTexts::static_name(reference.kind));
        return d;
    });
}

// The nodes and edges share one SharedTexts, so the last file seen among the nodes can be reused
// by the first edge of the same file.
Ref call_graph_dict(const index::CallGraph& graph) {
    SharedTexts texts;
    Ref stats = new_dict();
    put_u64(stats.get(), "total_symbols", graph.stats.total_symbols);
    put_u64(stats.get(), "total_calls", graph.stats.total_calls);
    put_u64(stats.get(), "functions", graph.stats.functions);
    put_u64(stats.get(), "classes", graph.stats.classes);
    Ref d = new_dict();
    // Nodes are the same symbol dicts the symbol queries return.
    put(d.get(), "nodes", new_list_exact(graph.nodes, [&](const index::SymbolResult& node) {
        return symbol_dict(node, texts);
    }));
    // Edges carry both ids and names of caller and callee; only the file str is shared, the names
    // are new strs per edge.
    put(d.get(), "edges", new_list_exact(graph.edges, [&](const index::CallEdge& edge) {
        Ref e = new_dict();
        put_u32(e.get(), "caller_id", edge.caller_id);
        put_u32(e.get(), "callee_id", edge.callee_id);
        put_str(e.get(), "caller", edge.caller);
        put_str(e.get(), "callee", edge.callee);
        put(e.get(), "file", texts.file(edge.file));
        put_u32(e.get(), "line", edge.line);
        return e;
    }));
    // "stats" is inserted last, so the dict's key order is nodes, edges, stats.
    put(d.get(), "stats", std::move(stats));
    return d;
}

// Unlike the symbol dicts, nothing here is shared: kind and file are converted per dict, and
// call_path becomes a new list of strs.
Ref transitive_caller_dict(const index::TransitiveCaller& caller) {
    Ref d = new_dict();
    put_str(d.get(), "name", caller.name);
    put_str(d.get(), "kind", caller.kind);
    put_str(d.get(), "file", caller.file);
    put_u32(d.get(), "line", caller.line);
    put_u32(d.get(), "depth", caller.depth);
    put(d.get(), "call_path", text_list(caller.call_path));
    return d;
}

// The dicts of the call sites. Sites of one caller share its excerpt, so each
// excerpt becomes one str, referenced from each of their dicts.
Ref call_sites_list(const std::vector<index::CallSite>& sites) {
    // Maps each excerpt's address to its str; a missing entry starts as an empty Ref and is filled
    // on first use.
    std::unordered_map<const index::CallExcerpt*, Ref> texts;
    return new_list_exact(sites, [&](const index::CallSite& site) {
        Ref d = new_dict();
        put_str(d.get(), "caller", site.caller);
        put_str(d.get(), "callee", site.callee);
        put_str(d.get(), "file", site.file);
        put_u32(d.get(), "line", site.line);
        if (site.column) put_u32(d.get(), "column", *site.column);
        put_u32(d.get(), "caller_id", site.caller_id);
        put_u32(d.get(), "callee_id", site.callee_id);
        // Sites without an excerpt get none of the three context keys, matching the docstring's
        // "when the file could be read".
        if (const index::CallExcerpt* excerpt = site.context.get()) {
            // Sites that point at the same excerpt object reuse the str made for the first of
            // them; the line bounds are still written per dict.
            Ref& text = texts[excerpt];
            if (!text) text = py_text(excerpt->text);
            put(d.get(), "context", Ref::borrow(text.get()));
            put_u64(d.get(), "context_start_line", excerpt->start_line);
            put_u64(d.get(), "context_end_line", excerpt->end_line);
        }
        return d;
    });
}

// Keeps, in order, the records whose symbol kind passes the filter.
template <class Record, class KindOf>
std::vector<Record> kept_by_kind(std::vector<Record>&& records, const index::KindFilter& filter, KindOf&& kind_of) {
    // With no filter in effect the input vector is handed back by move, with no copy and no
    // per-record check.
    if (filter.keeps_everything()) return std::move(records);
    std::vector<Record> kept;
    for (Record& record : records) {
        // Passing records are moved into `kept` in their original order; the rest are dropped with
        // the input vector.
        if (filter.passes(kind_of(record))) kept.push_back(std::move(record));
    }
    return kept;
}

// Kind accessors for kept_by_kind: symbol results are filtered on their own kind, references on
// the kind of the referencing symbol, not the reference kind.
std::string_view symbol_kind(const index::SymbolResult& symbol) { return symbol.kind; }
std::string_view referencing_kind(const index::SymbolReference& reference) { return reference.symbol.kind; }

// ---- the queries ----------------------------------------------------------------

enum class Query { Find, Callers, Callees, References };

// Runs one symbol query; the filtered variants pass their kind filter.
Ref symbol_query(Query query, const std::string& path, const std::string& name, const index::KindFilter& filter) {
    using index::LoadedIndex;
    // Each case runs its engine query and the kind filter inside run_on_index, so filtering
    // happens without the interpreter lock and before any dict is built.
    switch (query) {
        case Query::Find: {
            // A name search needs only the index and its name table, so no graph part is loaded.
            auto found = run_on_index(path, std::nullopt, LoadErrors::OsErrorWithPrefix,
                                      [&](const LoadedIndex& loaded) {
                                          auto results = index::query_find_symbol(loaded.index(), name,
                                                                                  loaded.name_table());
                                          return kept_by_kind(std::move(results), filter, symbol_kind);
                                      });
            return symbol_list(found);
        }
        case Query::Callers:
        case Query::Callees: {
            // Callers and callees share one path: the flag picks both the graph part to load and
            // the engine query, and each query reads only the part loaded for it.
            const bool callers = query == Query::Callers;
            auto found = run_on_index(path, callers ? index::kCalledByPart : index::kCallsPart,
                                      LoadErrors::OsErrorWithPrefix,
                                      [&](const LoadedIndex& loaded) {
                                          const index::LoadedDepGraph& graph = *loaded.graph;
                                          auto results =
                                              callers ? index::query_callers(loaded.index(), graph.called_by(), name,
                                                                             loaded.name_table())
                                                      : index::query_callees(loaded.index(), graph.calls(), name,
                                                                             loaded.name_table());
                                          return kept_by_kind(std::move(results), filter, symbol_kind);
                                      });
            return symbol_list(found);
        }
        case Query::References: {
            // References read both the called-by and referenced-by parts of the graph, so both are
            // loaded, and the results become reference dicts rather than plain symbol dicts.
            auto found = run_on_index(path, index::kReferencingParts, LoadErrors::OsErrorWithPrefix,
                                      [&](const LoadedIndex& loaded) {
                                          const index::LoadedDepGraph& graph = *loaded.graph;
                                          auto results = index::query_references(
                                              loaded.index(), graph.called_by(), graph.referenced_by(), name,
                                              loaded.name_table());
                                          return kept_by_kind(std::move(results), filter, referencing_kind);
                                      });
            return reference_list(found);
        }
    }
    // Reached only by a value outside the four enumerators, since every case returns.
    throw Fault("unknown symbol query");
}

// Parameter names as Python sees them. In each FunctionSpec the last field equals the number of
// leading parameters that the docstring shows without a default.
constexpr const char* kNameParams[] = {"path", "name"};
constexpr const char* kSymbolParams[] = {"path", "symbol_name"};
constexpr FunctionSpec kFindSpec{"find_symbol", nullptr, kNameParams, 2};
constexpr FunctionSpec kCallersSpec{"get_callers", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kCalleesSpec{"get_callees", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kReferencesSpec{"get_references", nullptr, kSymbolParams, 2};

// Shared body of the four unfiltered functions: it passes a default-constructed KindFilter built
// from no kind lists.
template <Query Q>
Ref unfiltered_body(const Arguments& a) {
    // The arguments are copied into std::strings here, so the query can read them after the
    // interpreter lock is released.
    const std::string path = a.text(0);
    const std::string name = a.text(1);
    return symbol_query(Q, path, name, index::KindFilter());
}

// The filtered functions add two optional kind lists after the same two required texts.
constexpr const char* kFilteredNameParams[] = {"path", "name", "kinds", "exclude_kinds"};
constexpr const char* kFilteredSymbolParams[] = {"path", "symbol_name", "kinds", "exclude_kinds"};
constexpr FunctionSpec kFindFilteredSpec{"find_symbol_filtered", nullptr, kFilteredNameParams, 2};
constexpr FunctionSpec kCallersFilteredSpec{"get_callers_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kCalleesFilteredSpec{"get_callees_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kReferencesFilteredSpec{"get_references_filtered", nullptr, kFilteredSymbolParams, 2};

// Shared body of the four filtered functions; the two lists, when given, form one KindFilter for
// symbol_query.
template <Query Q>
Ref filtered_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::string name = a.text(1);
    // Each list may be absent, so one of kinds and exclude_kinds can be given without the other.
    const auto kinds = a.optional_text_list(2);
    const auto exclude_kinds = a.optional_text_list(3);
    return symbol_query(Q, path, name, index::KindFilter(kinds, exclude_kinds));
}

// Both limits are optional; None means no limit, as the docstring states.
constexpr const char* kGraphParams[] = {"path", "max_nodes", "max_edges"};
constexpr FunctionSpec kGraphSpec{"get_call_graph", nullptr, kGraphParams, 1};
Ref call_graph_body(const Arguments& a) {
    const std::string path = a.text(0);
    // optional_u64 yields an empty optional for a missing or None limit, which compares unequal to
    // 0 below, so only an explicit 0 takes the early return.
    const auto max_nodes = a.optional_u64(1);
    const auto max_edges = a.optional_u64(2);
    // A limit of 0 is answered without reading anything, index or not.
    if (max_nodes == 0u || max_edges == 0u) return call_graph_dict(index::CallGraph{});
    // Loads only the calls part of the graph and passes both limits through to the engine query
    // unchanged.
    const index::CallGraph graph =
        run_on_index(path, index::kCallsPart, LoadErrors::OsErrorWithPrefix,
                     [&](const index::LoadedIndex& loaded) {
                         return index::query_call_graph(loaded.index(), loaded.graph->graph().symbol_calls, max_nodes,
                                                        max_edges);
                     });
    return call_graph_dict(graph);
}

constexpr const char* kTransitiveParams[] = {"path", "symbol_name", "max_depth", "max_results"};
constexpr FunctionSpec kTransitiveSpec{"get_transitive_callers", nullptr, kTransitiveParams, 2};
// Errors from this function reach Python as TarvellineError, without the file prefix the symbol
// queries add.
Ref transitive_callers_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::string name = a.text(1);
    // Missing arguments take the defaults 3 for depth and 100 for results, the same values shown
    // in the docstring.
    const std::uint32_t max_depth = a.u32(2, 3);
    const std::uint64_t max_results = a.u64(3, 100);
    // With a depth of 0 the answer is an empty list and the path is never read, so even a path
    // with no index returns [].
    if (max_depth == 0) return objects_to_list({});  // nothing is read, index or not
    // Only the called-by part is needed, since the search walks from the symbol to its callers
    // level by level.
    const auto callers = run_on_index(path, index::kCalledByPart, LoadErrors::TarvellineError,
                                      [&](const index::LoadedIndex& loaded) {
                                          return index::query_transitive_callers(
                                              loaded.index(), loaded.graph->called_by(), name, max_depth, max_results,
                                              loaded.name_table());
                                      });
    // Dicts are built only after the lock is back, one per caller in the order the engine returned
    // them.
    return new_list_exact(callers, transitive_caller_dict);
}

constexpr const char* kCallSitesParams[] = {"path", "symbol_name", "lines_before", "lines_after"};
constexpr FunctionSpec kCallSitesSpec{"get_call_sites_with_context", nullptr, kCallSitesParams, 2};
// Loads the called-by part like get_callers, but answers with one dict per call site rather than
// per calling symbol.
Ref call_sites_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::string name = a.text(1);
    // Both context widths default to 3 lines when not given.
    const std::uint64_t lines_before = a.u64(2, 3);
    const std::uint64_t lines_after = a.u64(3, 3);
    const auto sites = run_on_index(path, index::kCalledByPart, LoadErrors::TarvellineError,
                                    [&](const index::LoadedIndex& loaded) {
                                        // The source cache is made per call inside the lock-free
                                        // region, so source files are read without holding the
                                        // interpreter lock; files above kDefaultIndexMaxFileSize
                                        // are subject to that limit.
                                        index::SourceLineCache sources(path, index::kDefaultIndexMaxFileSize);
                                        return index::query_call_sites(loaded.index(), loaded.graph->called_by(), name,
                                                                       lines_before, lines_after, sources,
                                                                       loaded.name_table());
                                    });
    // Sites are converted after the lock is back; sites that share an excerpt share its str.
    return call_sites_list(sites);
}

}  // namespace

// Each docstring opens with "name(args)\n--\n\n", the CPython text-signature form that lets
// inspect.signature show the parameters.
const PyMethodDef kFindSymbolFunction = function_def<kFindSpec, unfiltered_body<Query::Find>>(
    "find_symbol(path, name)\n--\n\n"
    "Find a symbol by name\n\n"
    "Searches the index for all symbols matching the given name.\n"
    "Requires an index to be built first (use build_index).\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    name: Symbol name to search for (exact, case-sensitive)\n\n"
    "Returns:\n"
    "    List of dicts with id, name, kind, file, line, end_line, signature (when the\n"
    "    symbol has one) and visibility, ordered by file and line\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.find_symbol(\"/path/to/repo\", \"main\")");

const PyMethodDef kGetCallersFunction = function_def<kCallersSpec, unfiltered_body<Query::Callers>>(
    "get_callers(path, symbol_name)\n--\n\n"
    "Get all callers of a symbol\n\n"
    "Returns symbols that call any symbol with the given name.\n"
    "Requires an index to be built first (use build_index).\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    symbol_name: Name of the called symbol\n\n"
    "Returns:\n"
    "    List of symbol dicts (id, name, kind, file, line, end_line, signature, visibility)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_callers(\"/path/to/repo\", \"parse\")");

const PyMethodDef kGetCalleesFunction = function_def<kCalleesSpec, unfiltered_body<Query::Callees>>(
    "get_callees(path, symbol_name)\n--\n\n"
    "Get all callees of a symbol\n\n"
    "Returns symbols that are called by any symbol with the given name.\n"
    "Requires an index to be built first (use build_index).\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    symbol_name: Name of the calling symbol\n\n"
    "Returns:\n"
    "    List of symbol dicts (id, name, kind, file, line, end_line, signature, visibility)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_callees(\"/path/to/repo\", \"main\")");

const PyMethodDef kGetReferencesFunction = function_def<kReferencesSpec, unfiltered_body<Query::References>>(
    "get_references(path, symbol_name)\n--\n\n"
    "Get all references to a symbol\n\n"
    "Returns all locations where a symbol is referenced (calls, imports, inheritance).\n"
    "Requires an index to be built first (use build_index).\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    symbol_name: Name of the referenced symbol\n\n"
    "Returns:\n"
    "    List of dicts with symbol (a symbol dict) and kind (\"call\" or \"reference\")\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_references(\"/path/to/repo\", \"Config\")");

// The limits are applied by the engine query; only a limit of 0 is answered in this file, by an
// empty graph.
const PyMethodDef kGetCallGraphFunction = function_def<kGraphSpec, call_graph_body>(
    "get_call_graph(path, max_nodes=None, max_edges=None)\n--\n\n"
    "Get the complete call graph\n\n"
    "Returns all symbols and their call relationships.\n"
    "Requires an index to be built first (use build_index).\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    max_nodes: Largest number of nodes to return (default: None, all)\n"
    "    max_edges: Largest number of edges to return (default: None, all)\n\n"
    "Returns:\n"
    "    Dict with nodes (symbol dicts), edges (dicts with caller_id, callee_id, caller,\n"
    "    callee, file, line) and stats (total_symbols, total_calls, functions, classes)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> graph = tarvelline.get_call_graph(\"/path/to/repo\", max_nodes=100)");

const PyMethodDef kFindSymbolFilteredFunction = function_def<kFindFilteredSpec, filtered_body<Query::Find>>(
    "find_symbol_filtered(path, name, kinds=None, exclude_kinds=None)\n--\n\n"
    "Find a symbol by name with filtering\n\n"
    "Like `find_symbol`, but allows filtering results by symbol kind.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    name: Symbol name to search for\n"
    "    kinds: Keep only these kinds, such as [\"function\", \"method\"] (default: None)\n"
    "    exclude_kinds: Leave out these kinds (default: None)\n\n"
    "Returns:\n"
    "    List of symbol dicts (id, name, kind, file, line, end_line, signature, visibility)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.find_symbol_filtered(\"/path/to/repo\", \"main\", kinds=[\"function\"])");

const PyMethodDef kGetCallersFilteredFunction =
    function_def<kCallersFilteredSpec, filtered_body<Query::Callers>>(
        "get_callers_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all callers of a symbol with filtering\n\n"
        "Like `get_callers`, but allows filtering results by symbol kind.\n\n"
        "Args:\n"
        "    path: Path to the repository\n"
        "    symbol_name: Name of the called symbol\n"
        "    kinds: Keep only callers of these kinds (default: None)\n"
        "    exclude_kinds: Leave out callers of these kinds (default: None)\n\n"
        "Returns:\n"
        "    List of symbol dicts (id, name, kind, file, line, end_line, signature, visibility)\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_callers_filtered(\"/path/to/repo\", \"parse\", kinds=[\"method\"])");

const PyMethodDef kGetCalleesFilteredFunction =
    function_def<kCalleesFilteredSpec, filtered_body<Query::Callees>>(
        "get_callees_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all callees of a symbol with filtering\n\n"
        "Like `get_callees`, but allows filtering results by symbol kind.\n\n"
        "Args:\n"
        "    path: Path to the repository\n"
        "    symbol_name: Name of the calling symbol\n"
        "    kinds: Keep only callees of these kinds (default: None)\n"
        "    exclude_kinds: Leave out callees of these kinds (default: None)\n\n"
        "Returns:\n"
        "    List of symbol dicts (id, name, kind, file, line, end_line, signature, visibility)\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_callees_filtered(\"/path/to/repo\", \"main\", exclude_kinds=[\"macro\"])");

const PyMethodDef kGetReferencesFilteredFunction =
    function_def<kReferencesFilteredSpec, filtered_body<Query::References>>(
        "get_references_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all references to a symbol with filtering\n\n"
        "Like `get_references`, but allows filtering results by symbol kind (the kind of\n"
        "the referencing symbol, not the reference kind).\n\n"
        "Args:\n"
        "    path: Path to the repository\n"
        "    symbol_name: Name of the referenced symbol\n"
        "    kinds: Keep only references from symbols of these kinds (default: None)\n"
        "    exclude_kinds: Leave out references from symbols of these kinds (default: None)\n\n"
        "Returns:\n"
        "    List of dicts with symbol (a symbol dict) and kind (\"call\" or \"reference\")\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_references_filtered(\"/path/to/repo\", \"Config\", exclude_kinds=[\"import\"])");

// Bound to transitive_callers_body, whose depth-0 shortcut returns an empty list without reading
// the index.
const PyMethodDef kGetTransitiveCallersFunction = function_def<kTransitiveSpec, transitive_callers_body>(
    "get_transitive_callers(path, symbol_name, max_depth=3, max_results=100)\n--\n\n"
    "Get all functions that eventually call a symbol (Feature #8)\n\n"
    "Traverses the call graph to find all direct and indirect callers.\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the called symbol\n"
    "    max_depth: How many call levels to follow (default: 3)\n"
    "    max_results: Stop expanding once this many callers are found (default: 100)\n\n"
    "Returns:\n"
    "    List of dicts with name, kind, file, line, depth (1 for a direct caller) and\n"
    "    call_path (the names from the caller to the symbol), breadth first\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_transitive_callers(\"/path/to/repo\", \"save\", max_depth=2)");

// Bound to call_sites_body; column and the three context keys appear only when present, so callers
// must not expect them in every dict.
const PyMethodDef kGetCallSitesWithContextFunction = function_def<kCallSitesSpec, call_sites_body>(
    "get_call_sites_with_context(path, symbol_name, lines_before=3, lines_after=3)\n--\n\n"
    "Get call sites with surrounding code context (Feature #9)\n\n"
    "Enhanced version of get_callers that includes the surrounding code.\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the called symbol\n"
    "    lines_before: Lines of context before each call (default: 3)\n"
    "    lines_after: Lines of context after each call (default: 3)\n\n"
    "Returns:\n"
    "    List of dicts with caller, callee, file, line, column (when the call was found\n"
    "    on a line), caller_id, callee_id, and context, context_start_line and\n"
    "    context_end_line (when the file could be read)\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_call_sites_with_context(\"/path/to/repo\", \"save\", lines_before=5)");

}  // namespace tarvelline::py

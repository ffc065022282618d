// The symbol index functions: build, status, queries, impact and diff context.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// Parameter names for build_index; the body reads its arguments by position in this same order, so
// position 3 is max_file_size and position 4 is exclude.
constexpr const char* kBuildParams[] = {"path", "force", "include_tests", "max_file_size", "exclude", "incremental"};
// The trailing 1 matches the single leading parameter, path, that the body reads without a
// default; each later parameter carries a default in the body and in the docstring.
constexpr FunctionSpec kBuildSpec{"build_index", nullptr, kBuildParams, 1};
// Converts all six arguments in order and discards the results, so every argument goes through its
// conversion before not_available is reached; no Ref is built here.
Ref build_index_body(const Arguments& a) {
    a.text(0);
    // force, include_tests and incremental each default to false when omitted, the same False
    // defaults the docstring shows.
    a.flag(1, false);
    a.flag(2, false);
    // max_file_size is read as an optional unsigned 64-bit count, so None is accepted as well as
    // an integer.
    a.optional_u64(3);
    a.optional_text_list(4);
    a.flag(5, false);
    // not_available receives the spec so that what it reports can name build_index; it is the last
    // statement and the body has no return, so the body depends on control not coming back from
    // it.
    not_available(kBuildSpec);
}

// A one-name list, used among these specs only by index_status.
constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kStatusSpec{"index_status", nullptr, kPathParams, 1};
// Reads path as text and then hands control to not_available, as each body in this file does.
Ref index_status_body(const Arguments& a) {
    a.text(0);
    not_available(kStatusSpec);
}

// The two lists differ only in the second keyword: find_symbol takes name, while the caller,
// callee and reference queries take symbol_name, which is the keyword Python calls must use.
constexpr const char* kNameParams[] = {"path", "name"};
constexpr const char* kSymbolParams[] = {"path", "symbol_name"};
// Each of these four specs has two required parameters, path and the name, with no optional ones
// after them.
constexpr FunctionSpec kFindSpec{"find_symbol", nullptr, kNameParams, 2};
constexpr FunctionSpec kCallersSpec{"get_callers", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kCalleesSpec{"get_callees", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kReferencesSpec{"get_references", nullptr, kSymbolParams, 2};

// One body serves four functions: each instantiation is bound to a different spec object, so
// not_available sees the spec of the function actually called. A reference template argument needs
// an object with static storage duration, which these namespace-scope constants have.
template <const FunctionSpec& Spec>
Ref two_text_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    not_available(Spec);
}

// Only path is required; max_nodes and max_edges are separate optional limits.
constexpr const char* kGraphParams[] = {"path", "max_nodes", "max_edges"};
constexpr FunctionSpec kGraphSpec{"get_call_graph", nullptr, kGraphParams, 1};
Ref call_graph_body(const Arguments& a) {
    a.text(0);
    // Both limits are read as optional unsigned 64-bit values; the docstring describes None as
    // returning all.
    a.optional_u64(1);
    a.optional_u64(2);
    not_available(kGraphSpec);
}

// The filtered lists append kinds and exclude_kinds to the unfiltered ones, keeping the first two
// names, so positions 0 and 1 are read the same way as before.
constexpr const char* kFilteredNameParams[] = {"path", "name", "kinds", "exclude_kinds"};
constexpr const char* kFilteredSymbolParams[] = {"path", "symbol_name", "kinds", "exclude_kinds"};
// Still two required parameters; the two filter lists that follow are optional.
constexpr FunctionSpec kFindFilteredSpec{"find_symbol_filtered", nullptr, kFilteredNameParams, 2};
constexpr FunctionSpec kCallersFilteredSpec{"get_callers_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kCalleesFilteredSpec{"get_callees_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kReferencesFilteredSpec{"get_references_filtered", nullptr, kFilteredSymbolParams, 2};

// Shared by the four filtered functions in the same way two_text_body is shared: two required
// texts, then two optional lists, read in order.
template <const FunctionSpec& Spec>
Ref filtered_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    // kinds and exclude_kinds are read as optional text lists, so None is accepted for either.
    a.optional_text_list(2);
    a.optional_text_list(3);
    not_available(Spec);
}

// analyze_impact takes two required parameters, path and files, followed by five optional ones.
constexpr const char* kImpactParams[] = {"path", "files", "depth", "include_tests", "model", "exclude", "include"};
constexpr FunctionSpec kImpactSpec{"analyze_impact", nullptr, kImpactParams, 2};
Ref analyze_impact_body(const Arguments& a) {
    a.text(0);
    // files is a required list of text, read with no default, unlike the optional lists at
    // positions 5 and 6.
    a.text_list(1);
    // depth defaults to 2: a call such as analyze_impact(p, ["a.rs"]) reads depth as 2, the same
    // value the docstring shows.
    a.u32(2, 2);
    a.flag(3, false);
    // model is optional text; exclude and include are optional lists.
    a.optional_text(4);
    a.optional_text_list(5);
    a.optional_text_list(6);
    not_available(kImpactSpec);
}

// Nine parameters with only path required; this order fixes the positions 1 to 8 that the body
// reads.
constexpr const char* kDiffContextParams[] = {"path", "from_ref", "to_ref", "depth", "budget",
                                              "include_diff", "model", "exclude", "include"};
constexpr FunctionSpec kDiffContextSpec{"get_diff_context", nullptr, kDiffContextParams, 1};
Ref diff_context_body(const Arguments& a) {
    a.text(0);
    // from_ref defaults to an empty string and to_ref to HEAD, the same defaults
    // get_changed_symbols_filtered uses below.
    a.text(1, "");
    a.text(2, "HEAD");
    // depth 2 and budget 50000 are the values used when omitted, both read as unsigned 32-bit
    // numbers.
    a.u32(3, 2);
    a.u32(4, 50000);
    a.flag(5, false);
    a.optional_text(6);
    a.optional_text_list(7);
    a.optional_text_list(8);
    not_available(kDiffContextSpec);
}

// Only path is required; the two revisions and both kind filters are optional.
constexpr const char* kChangedParams[] = {"path", "from_ref", "to_ref", "kinds", "exclude_kinds"};
constexpr FunctionSpec kChangedSpec{"get_changed_symbols_filtered", nullptr, kChangedParams, 1};
Ref changed_symbols_body(const Arguments& a) {
    a.text(0);
    a.text(1, "");
    a.text(2, "HEAD");
    a.optional_text_list(3);
    a.optional_text_list(4);
    not_available(kChangedSpec);
}

// Two required parameters, then the depth and result limits.
constexpr const char* kTransitiveParams[] = {"path", "symbol_name", "max_depth", "max_results"};
constexpr FunctionSpec kTransitiveSpec{"get_transitive_callers", nullptr, kTransitiveParams, 2};
Ref transitive_callers_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    // max_depth is read as a 32-bit value with default 3 and max_results as a 64-bit value with
    // default 100, so the two limits have different widths.
    a.u32(2, 3);
    a.u64(3, 100);
    not_available(kTransitiveSpec);
}

// lines_before and lines_after follow the two required names.
constexpr const char* kCallSitesParams[] = {"path", "symbol_name", "lines_before", "lines_after"};
constexpr FunctionSpec kCallSitesSpec{"get_call_sites_with_context", nullptr, kCallSitesParams, 2};
Ref call_sites_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    // Both context widths default to 3 lines and are read as unsigned 64-bit values.
    a.u64(2, 3);
    a.u64(3, 3);
    not_available(kCallSitesSpec);
}


}  // namespace

// function_def pairs a spec with its body to build the PyMethodDef. The docstring's first line,
// ended by the line of two dashes, is the signature form CPython reads for __text_signature__, so
// its names and defaults must agree with kBuildParams and the defaults in build_index_body.
const PyMethodDef kBuildIndexFunction = function_def<kBuildSpec, build_index_body>(
    "build_index(path, force=False, include_tests=False, max_file_size=None, exclude=None, incremental=False)"
    "\n--\n\n"
    "Build or update the symbol index for a repository\n\n"
    "Writes the index and its call graph into the .tarvelline directory of the repository.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    force: Rebuild even when an index exists (default: False)\n"
    "    include_tests: Index test files too (default: False)\n"
    "    max_file_size: Largest file to index, in bytes (default: None, 10 MiB)\n"
    "    exclude: Glob patterns of files to leave out (default: None)\n"
    "    incremental: Re-parse only files that changed (default: False)\n\n"
    "Returns:\n"
    "    Dict with exists, file_count, symbol_count, last_built, version, files_updated and incremental\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.build_index(\"/path/to/repo\")");

// The signature line lists only path, matching kPathParams and the required count of 1 in
// kStatusSpec.
const PyMethodDef kIndexStatusFunction = function_def<kStatusSpec, index_status_body>(
    "index_status(path)\n--\n\n"
    "Get the status of an existing index\n\n"
    "Args:\n"
    "    path: Path to the repository\n\n"
    "Returns:\n"
    "    Dict with exists, file_count, symbol_count, last_built and version\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.index_status(\"/path/to/repo\")[\"exists\"]");

// two_text_body<kFindSpec> instantiates the shared body for this spec; the signature uses name, as
// kNameParams does.
const PyMethodDef kFindSymbolFunction = function_def<kFindSpec, two_text_body<kFindSpec>>(
    "find_symbol(path, name)\n--\n\n"
    "Find a symbol by name\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    name: Symbol name\n\n"
    "Returns:\n"
    "    List of symbol dicts\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.find_symbol(\"/path/to/repo\", \"main\")");

// Paired with two_text_body<kCallersSpec>; the second keyword is symbol_name, taken from
// kSymbolParams.
const PyMethodDef kGetCallersFunction = function_def<kCallersSpec, two_text_body<kCallersSpec>>(
    "get_callers(path, symbol_name)\n--\n\n"
    "Get all callers of a symbol\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the called symbol\n\n"
    "Returns:\n"
    "    List of symbol dicts\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_callers(\"/path/to/repo\", \"parse\")");

// Renaming a parameter means changing kSymbolParams and every signature line built on it, this one
// included.
const PyMethodDef kGetCalleesFunction = function_def<kCalleesSpec, two_text_body<kCalleesSpec>>(
    "get_callees(path, symbol_name)\n--\n\n"
    "Get all callees of a symbol\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the calling symbol\n\n"
    "Returns:\n"
    "    List of symbol dicts\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_callees(\"/path/to/repo\", \"main\")");

// Uses kReferencesSpec with the shared two-text body, the same shape as the caller and callee
// queries.
const PyMethodDef kGetReferencesFunction = function_def<kReferencesSpec, two_text_body<kReferencesSpec>>(
    "get_references(path, symbol_name)\n--\n\n"
    "Get all references to a symbol\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the referenced symbol\n\n"
    "Returns:\n"
    "    List of dicts with symbol and kind\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_references(\"/path/to/repo\", \"Config\")");

// The signature's max_nodes=None and max_edges=None mirror the two optional_u64 reads in
// call_graph_body.
const PyMethodDef kGetCallGraphFunction = function_def<kGraphSpec, call_graph_body>(
    "get_call_graph(path, max_nodes=None, max_edges=None)\n--\n\n"
    "Get the complete call graph\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    max_nodes: Largest number of nodes to return (default: None, all)\n"
    "    max_edges: Largest number of edges to return (default: None, all)\n\n"
    "Returns:\n"
    "    Dict with nodes, edges and stats\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> graph = tarvelline.get_call_graph(\"/path/to/repo\", max_nodes=100)");

// Each filtered definition names its spec twice, once for function_def and once for filtered_body,
// and both must be the same spec object.
const PyMethodDef kFindSymbolFilteredFunction = function_def<kFindFilteredSpec, filtered_body<kFindFilteredSpec>>(
    "find_symbol_filtered(path, name, kinds=None, exclude_kinds=None)\n--\n\n"
    "Find a symbol by name with filtering\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    name: Symbol name\n"
    "    kinds: Keep only these kinds, such as [\"function\", \"method\"] (default: None)\n"
    "    exclude_kinds: Leave out these kinds (default: None)\n\n"
    "Returns:\n"
    "    List of symbol dicts\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.find_symbol_filtered(\"/path/to/repo\", \"main\", kinds=[\"function\"])");

// Same pattern as find_symbol_filtered, with symbol_name as the second keyword.
const PyMethodDef kGetCallersFilteredFunction =
    function_def<kCallersFilteredSpec, filtered_body<kCallersFilteredSpec>>(
        "get_callers_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all callers of a symbol with filtering\n\n"
        "Args:\n"
        "    path: Path to the repository (indexed with build_index)\n"
        "    symbol_name: Name of the called symbol\n"
        "    kinds: Keep only these kinds (default: None)\n"
        "    exclude_kinds: Leave out these kinds (default: None)\n\n"
        "Returns:\n"
        "    List of symbol dicts\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_callers_filtered(\"/path/to/repo\", \"parse\", kinds=[\"method\"])");

const PyMethodDef kGetCalleesFilteredFunction =
    function_def<kCalleesFilteredSpec, filtered_body<kCalleesFilteredSpec>>(
        "get_callees_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all callees of a symbol with filtering\n\n"
        "Args:\n"
        "    path: Path to the repository (indexed with build_index)\n"
        "    symbol_name: Name of the calling symbol\n"
        "    kinds: Keep only these kinds (default: None)\n"
        "    exclude_kinds: Leave out these kinds (default: None)\n\n"
        "Returns:\n"
        "    List of symbol dicts\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_callees_filtered(\"/path/to/repo\", \"main\", exclude_kinds=[\"import\"])");

// References take the same kinds and exclude_kinds lists as the symbol queries.
const PyMethodDef kGetReferencesFilteredFunction =
    function_def<kReferencesFilteredSpec, filtered_body<kReferencesFilteredSpec>>(
        "get_references_filtered(path, symbol_name, kinds=None, exclude_kinds=None)\n--\n\n"
        "Get all references to a symbol with filtering\n\n"
        "Args:\n"
        "    path: Path to the repository (indexed with build_index)\n"
        "    symbol_name: Name of the referenced symbol\n"
        "    kinds: Keep only these reference kinds (default: None)\n"
        "    exclude_kinds: Leave out these reference kinds (default: None)\n\n"
        "Returns:\n"
        "    List of dicts with symbol and kind\n\n"
        "Example:\n"
        "    >>> import tarvelline\n"
        "    >>> tarvelline.get_references_filtered(\"/path/to/repo\", \"Config\", kinds=[\"call\"])");

// The defaults shown, depth=2 and include_tests=False, are the ones analyze_impact_body passes to
// u32 and flag.
const PyMethodDef kAnalyzeImpactFunction = function_def<kImpactSpec, analyze_impact_body>(
    "analyze_impact(path, files, depth=2, include_tests=False, model=None, exclude=None, include=None)\n--\n\n"
    "Analyze the impact of changes to files or symbols\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    files: Changed files, relative to the repository root\n"
    "    depth: How many dependency levels to follow (default: 2)\n"
    "    include_tests: Report affected test files (default: False)\n"
    "    model: Model for token counts (default: None)\n"
    "    exclude: Glob patterns to leave out (default: None)\n"
    "    include: Glob patterns to keep (default: None)\n\n"
    "Returns:\n"
    "    Dict with changed_files, dependent_files, test_files, affected_symbols, impact_level and summary\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.analyze_impact(\"/path/to/repo\", [\"src/lib.rs\"])[\"impact_level\"]");

// The signature is split over two string literals, which the compiler joins, so it still forms one
// line before the dashes.
const PyMethodDef kGetDiffContextFunction = function_def<kDiffContextSpec, diff_context_body>(
    "get_diff_context(path, from_ref=\"\", to_ref=\"HEAD\", depth=2, budget=50000, include_diff=False, "
    "model=None, exclude=None, include=None)\n--\n\n"
    "Get context-aware diff with surrounding symbols and dependencies\n\n"
    "With both revisions empty, the uncommitted changes against HEAD are used.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    from_ref: Starting revision (default: \"\")\n"
    "    to_ref: Ending revision (default: \"HEAD\")\n"
    "    depth: How many call levels to expand (default: 2)\n"
    "    budget: Token budget of the context (default: 50000)\n"
    "    include_diff: Include the diff text of each changed file (default: False)\n"
    "    model: Model for token counts (default: None)\n"
    "    exclude: Glob patterns to leave out (default: None)\n"
    "    include: Glob patterns to keep (default: None)\n\n"
    "Returns:\n"
    "    Dict with changed_files, context_symbols, related_tests and total_tokens\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> context = tarvelline.get_diff_context(\"/path/to/repo\", \"main\", \"HEAD\")");

// The defaults from_ref="" and to_ref="HEAD" match the text reads at positions 1 and 2 of
// changed_symbols_body.
const PyMethodDef kGetChangedSymbolsFilteredFunction = function_def<kChangedSpec, changed_symbols_body>(
    "get_changed_symbols_filtered(path, from_ref=\"\", to_ref=\"HEAD\", kinds=None, exclude_kinds=None)\n--\n\n"
    "Get symbols changed in a diff with filtering and change type (Features #6 & #7)\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    from_ref: Starting revision (default: \"\")\n"
    "    to_ref: Ending revision (default: \"HEAD\")\n"
    "    kinds: Keep only these kinds (default: None)\n"
    "    exclude_kinds: Leave out these kinds (default: None)\n\n"
    "Returns:\n"
    "    List of symbol dicts, each with a change_type\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_changed_symbols_filtered(\"/path/to/repo\", \"main\", \"HEAD\", kinds=[\"function\"])");

// max_depth=3 and max_results=100 match the defaults in transitive_callers_body.
const PyMethodDef kGetTransitiveCallersFunction = function_def<kTransitiveSpec, transitive_callers_body>(
    "get_transitive_callers(path, symbol_name, max_depth=3, max_results=100)\n--\n\n"
    "Get all functions that eventually call a symbol (Feature #8)\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the called symbol\n"
    "    max_depth: How many call levels to follow (default: 3)\n"
    "    max_results: Largest number of callers to return (default: 100)\n\n"
    "Returns:\n"
    "    List of dicts with name, kind, file, line, depth and call_path\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_transitive_callers(\"/path/to/repo\", \"save\", max_depth=2)");

// lines_before=3 and lines_after=3 match the u64 defaults in call_sites_body.
const PyMethodDef kGetCallSitesWithContextFunction = function_def<kCallSitesSpec, call_sites_body>(
    "get_call_sites_with_context(path, symbol_name, lines_before=3, lines_after=3)\n--\n\n"
    "Get call sites with surrounding code context (Feature #9)\n\n"
    "Args:\n"
    "    path: Path to the repository (indexed with build_index)\n"
    "    symbol_name: Name of the called symbol\n"
    "    lines_before: Lines of context before each call (default: 3)\n"
    "    lines_after: Lines of context after each call (default: 3)\n\n"
    "Returns:\n"
    "    List of call-site dicts with the caller, the line and the surrounding code\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.get_call_sites_with_context(\"/path/to/repo\", \"save\", lines_before=5)");

}  // namespace tarvelline::py

// The symbol queries over a built index: symbols, callers, callees, references,
// the call graph, transitive callers and call sites with context.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kNameParams[] = {"path", "name"};
constexpr const char* kSymbolParams[] = {"path", "symbol_name"};
constexpr FunctionSpec kFindSpec{"find_symbol", nullptr, kNameParams, 2};
constexpr FunctionSpec kCallersSpec{"get_callers", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kCalleesSpec{"get_callees", nullptr, kSymbolParams, 2};
constexpr FunctionSpec kReferencesSpec{"get_references", nullptr, kSymbolParams, 2};

template <const FunctionSpec& Spec>
Ref two_text_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    not_available(Spec);
}

constexpr const char* kGraphParams[] = {"path", "max_nodes", "max_edges"};
constexpr FunctionSpec kGraphSpec{"get_call_graph", nullptr, kGraphParams, 1};
Ref call_graph_body(const Arguments& a) {
    a.text(0);
    a.optional_u64(1);
    a.optional_u64(2);
    not_available(kGraphSpec);
}

constexpr const char* kFilteredNameParams[] = {"path", "name", "kinds", "exclude_kinds"};
constexpr const char* kFilteredSymbolParams[] = {"path", "symbol_name", "kinds", "exclude_kinds"};
constexpr FunctionSpec kFindFilteredSpec{"find_symbol_filtered", nullptr, kFilteredNameParams, 2};
constexpr FunctionSpec kCallersFilteredSpec{"get_callers_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kCalleesFilteredSpec{"get_callees_filtered", nullptr, kFilteredSymbolParams, 2};
constexpr FunctionSpec kReferencesFilteredSpec{"get_references_filtered", nullptr, kFilteredSymbolParams, 2};

template <const FunctionSpec& Spec>
Ref filtered_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    a.optional_text_list(2);
    a.optional_text_list(3);
    not_available(Spec);
}

constexpr const char* kTransitiveParams[] = {"path", "symbol_name", "max_depth", "max_results"};
constexpr FunctionSpec kTransitiveSpec{"get_transitive_callers", nullptr, kTransitiveParams, 2};
Ref transitive_callers_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    a.u32(2, 3);
    a.u64(3, 100);
    not_available(kTransitiveSpec);
}

constexpr const char* kCallSitesParams[] = {"path", "symbol_name", "lines_before", "lines_after"};
constexpr FunctionSpec kCallSitesSpec{"get_call_sites_with_context", nullptr, kCallSitesParams, 2};
Ref call_sites_body(const Arguments& a) {
    a.text(0);
    a.text(1);
    a.u64(2, 3);
    a.u64(3, 3);
    not_available(kCallSitesSpec);
}

}  // namespace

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

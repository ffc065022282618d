// Change analysis over a built index: analyze_impact, get_diff_context and
// get_changed_symbols_filtered.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kImpactParams[] = {"path", "files", "depth", "include_tests", "model", "exclude", "include"};
constexpr FunctionSpec kImpactSpec{"analyze_impact", nullptr, kImpactParams, 2};
Ref analyze_impact_body(const Arguments& a) {
    a.text(0);
    a.text_list(1);
    a.u32(2, 2);
    a.flag(3, false);
    a.optional_text(4);
    a.optional_text_list(5);
    a.optional_text_list(6);
    not_available(kImpactSpec);
}

constexpr const char* kDiffContextParams[] = {"path", "from_ref", "to_ref", "depth", "budget",
                                              "include_diff", "model", "exclude", "include"};
constexpr FunctionSpec kDiffContextSpec{"get_diff_context", nullptr, kDiffContextParams, 1};
Ref diff_context_body(const Arguments& a) {
    a.text(0);
    a.text(1, "");
    a.text(2, "HEAD");
    a.u32(3, 2);
    a.u32(4, 50000);
    a.flag(5, false);
    a.optional_text(6);
    a.optional_text_list(7);
    a.optional_text_list(8);
    not_available(kDiffContextSpec);
}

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

}  // namespace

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

}  // namespace tarvelline::py

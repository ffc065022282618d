// Change analysis over a built index: analyze_impact, get_diff_context and
// get_changed_symbols_filtered.
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/interruptible.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "index/changed_symbols.hpp"
#include "index/diff_context.hpp"
#include "index/impact.hpp"
#include "index/storage.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kImpactParams[] = {"path", "files", "depth", "include_tests", "model", "exclude", "include"};
// Two required parameters, path and files; the rest have defaults.
constexpr FunctionSpec kImpactSpec{"analyze_impact", nullptr, kImpactParams, 2};

// Copies one ImpactSymbol into a dict with name, kind, file, line and impact_type; line is written
// as an unsigned 32-bit value.
Ref impact_symbol_dict(const index::ImpactSymbol& symbol) {
    Ref d = new_dict();
    set_dict_str(d.get(), "name", symbol.name);
    set_dict_str(d.get(), "kind", symbol.kind);
    set_dict_str(d.get(), "file", symbol.file);
    set_dict_u32(d.get(), "line", symbol.line);
    set_dict_str(d.get(), "impact_type", symbol.impact_type);
    return d;
}

// Reads all seven arguments in order, though only path, files and depth reach
// index::analyze_impact.
Ref analyze_impact_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::vector<std::string> files = a.text_list(1);
    const std::uint32_t depth = a.u32(2, 2);
    a.flag(3, false);            // include_tests: test files are always reported
    a.optional_text(4);          // model, exclude and include are accepted and not used
    a.optional_text_list(5);
    a.optional_text_list(6);

    // analyze_impact is given the state directory derived from path, while the diff and
    // changed-symbol calls below take the repository path itself.
    const std::string state_dir = index::state_dir_of(path);
    // outcome is a variant of ImpactReport or ImpactLoadError; files and depth are captured by
    // reference and outlive the call.
    auto outcome = without_interpreter_lock([&] { return index::analyze_impact(state_dir, files, depth); });
    if (auto* failed = std::get_if<index::ImpactLoadError>(&outcome)) {
        // The prefix shows which load failed: Which::Index gives "Failed to load index (run
        // build_index first): " followed by the error text, and any other value gives the
        // dependency graph message.
        const bool index_failed = failed->which == index::ImpactLoadError::Which::Index;
        // This function reports failure through raise_os_error, whereas the other two functions
        // here use raise_tarvelline_error.
        raise_os_error((index_failed ? "Failed to load index (run build_index first): "
                                     : "Failed to load dependency graph: ") +
                       failed->error.message());
    }
    const index::ImpactReport& report = std::get<index::ImpactReport>(outcome);
    Ref d = new_dict();
    // changed_files echoes the caller's list as given, not anything computed by the analysis.
    set_dict_str_list(d.get(), "changed_files", files);
    set_dict_str_list(d.get(), "dependent_files", report.dependent_files);
    set_dict_str_list(d.get(), "test_files", report.test_files);
    // The temporary Ref from new_list_exact lives until the end of this statement, so the pointer
    // from get stays valid during set_dict_object.
    set_dict_object(d.get(), "affected_symbols", new_list_exact(report.affected_symbols, impact_symbol_dict).get());
    set_dict_str(d.get(), "impact_level", report.impact_level);
    set_dict_str(d.get(), "summary", report.summary);
    return d;
}

constexpr const char* kDiffContextParams[] = {"path", "from_ref", "to_ref", "depth", "budget",
                                              "include_diff", "model", "exclude", "include"};
constexpr FunctionSpec kDiffContextSpec{"get_diff_context", nullptr, kDiffContextParams, 1};

// The diff key is added only when include_diff is set and the file carries diff text; otherwise
// the key is absent rather than None, unlike files_updated in build_index.
Ref changed_file_dict(const index::ChangedFileReport& file, bool include_diff) {
    Ref d = new_dict();
    set_dict_str(d.get(), "path", file.change.path);
    // The change status is turned into text by git::change_type_name.
    set_dict_str(d.get(), "change_type", git::change_type_name(file.change.status));
    set_dict_u32(d.get(), "additions", file.change.additions);
    set_dict_u32(d.get(), "deletions", file.change.deletions);
    if (include_diff && file.diff) set_dict_str(d.get(), "diff", *file.diff);
    return d;
}

// line is taken from start_line; signature is added only when the symbol has one.
Ref context_symbol_dict(const index::ContextSymbol& symbol) {
    Ref d = new_dict();
    set_dict_str(d.get(), "name", symbol.name);
    set_dict_str(d.get(), "kind", symbol.kind);
    set_dict_str(d.get(), "file", symbol.file);
    set_dict_u32(d.get(), "line", symbol.start_line);
    set_dict_str(d.get(), "reason", symbol.reason);
    if (symbol.signature) set_dict_str(d.get(), "signature", *symbol.signature);
    return d;
}

Ref diff_context_body(const Arguments& a) {
    const std::string path = a.text(0);
    index::DiffContextOptions options;
    // These defaults must match the get_diff_context signature line: from_ref "", to_ref HEAD,
    // depth 2, budget 50000.
    options.from_ref = a.text(1, "");
    options.to_ref = a.text(2, "HEAD");
    options.depth = a.u32(3, 2);
    options.budget = a.u32(4, 50000);
    options.include_diff = a.flag(5, false);
    a.optional_text(6);  // model, exclude and include are accepted and not used
    a.optional_text_list(7);
    a.optional_text_list(8);

    // run_git_unlocked runs the diff_context call; its result is tested for success and then read
    // through error() or value().
    auto outcome = run_git_unlocked([&] { return index::diff_context(path, options); });
    if (!outcome) raise_tarvelline_error(outcome.error().message());
    const index::DiffContextReport& report = outcome.value();
    Ref d = new_dict();
    set_dict_object(d.get(), "changed_files",
                    new_list_exact(report.changed_files, [&](const index::ChangedFileReport& file) {
                        return changed_file_dict(file, options.include_diff);
                    }).get());
    set_dict_object(d.get(), "context_symbols", new_list_exact(report.context_symbols, context_symbol_dict).get());
    set_dict_str_list(d.get(), "related_tests", report.related_tests);
    set_dict_u32(d.get(), "total_tokens", report.total_tokens);
    return d;
}

constexpr const char* kChangedParams[] = {"path", "from_ref", "to_ref", "kinds", "exclude_kinds"};
constexpr FunctionSpec kChangedSpec{"get_changed_symbols_filtered", nullptr, kChangedParams, 1};

// Unlike context_symbol_dict, this also writes id, end_line and visibility, and it reads line
// directly rather than from start_line.
Ref changed_symbol_dict(const index::ChangedSymbol& symbol) {
    Ref d = new_dict();
    set_dict_u32(d.get(), "id", symbol.id);
    set_dict_str(d.get(), "name", symbol.name);
    set_dict_str(d.get(), "kind", symbol.kind);
    set_dict_str(d.get(), "file", symbol.file);
    set_dict_u32(d.get(), "line", symbol.line);
    set_dict_u32(d.get(), "end_line", symbol.end_line);
    if (symbol.signature) set_dict_str(d.get(), "signature", *symbol.signature);
    set_dict_str(d.get(), "visibility", symbol.visibility);
    set_dict_str(d.get(), "change_type", symbol.change_type);
    return d;
}

Ref changed_symbols_body(const Arguments& a) {
    const std::string path = a.text(0);
    index::ChangedSymbolsOptions options;
    options.from_ref = a.text(1, "");
    options.to_ref = a.text(2, "HEAD");
    // kinds and exclude_kinds stay optional, so None reaches changed_symbols as nullopt rather
    // than as an empty list.
    options.kinds = a.optional_text_list(3);
    options.exclude_kinds = a.optional_text_list(4);

    auto outcome = run_git_unlocked([&] { return index::changed_symbols(path, options); });
    // A ChangedSymbolsError is turned into text by message_of before it is raised.
    if (auto* failed = std::get_if<index::ChangedSymbolsError>(&outcome)) raise_tarvelline_error(index::message_of(*failed));
    // The vector of ChangedSymbol becomes a list with one dict per symbol.
    return new_list_exact(std::get<std::vector<index::ChangedSymbol>>(outcome), changed_symbol_dict);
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

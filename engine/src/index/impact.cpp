/*
 * Estimates what a change to a list of files reaches. It loads the stored index and graph and
 * marks each given file as changed in whole. It then expands the context around those files
 * without a budget. The expansion's files and symbols are moved into a report with a level and a
 * one-line summary. The loaded inputs are released in the background right after expansion, before
 * the report is built from the expansion's results.
 */
#include "index/impact.hpp"

#include "index/diff_context.hpp"
#include "index/query_inputs.hpp"

namespace tarvelline::index {
namespace {

// The paths are moved out, so the given files are not used afterwards.
std::vector<std::string> paths_of(std::vector<ContextFile>& files) {
    std::vector<std::string> out;
    out.reserve(files.size());
    for (ContextFile& f : files) out.push_back(std::move(f.path));
    return out;
}

void add_symbols(std::vector<ImpactSymbol>& out, std::vector<ContextSymbol>& symbols) {
    // start_line becomes the report's line, and the expander's reason becomes its impact type.
    for (ContextSymbol& s : symbols)
        out.push_back({std::move(s.name), s.kind, std::move(s.file), s.start_line, std::move(s.reason)});
}

}  // namespace

// The checks run from the highest level down, and either count alone can raise the level. E.g. 7
// dependents and 3 symbols pass neither the critical nor the high test, but 7 >= 6 gives "medium".
std::string_view impact_level(std::size_t dependents, std::size_t symbols) noexcept {
    if (dependents > 20 || symbols > 50) return "critical";
    if (dependents > 10 || symbols > 20) return "high";
    if (dependents >= 6 || symbols >= 11) return "medium";
    return "low";
}

std::variant<ImpactReport, ImpactLoadError> analyze_impact(const std::string& state_dir,
                                                           std::span<const std::string> files, std::uint32_t depth) {
    QueryLoad load = load_query_inputs(state_dir, DepGraphParts{});
    if (load.error) {
        // The failing file decides the error kind, and the stored error is moved through.
        const bool index_failed = load.error->file == QueryLoadError::File::Index;
        return ImpactLoadError{index_failed ? ImpactLoadError::Which::Index : ImpactLoadError::Which::Graph,
                               std::move(load.error->error)};
    }
    const SymbolIndex& index = load.inputs->index();
    const DepGraph& graph = load.inputs->graph->graph();

    std::vector<ChangedFileInput> inputs;
    inputs.reserve(files.size());
    for (const std::string& path : files) {
        // The whole file counts as changed, as for a modified file without hunks:
        // every symbol of it is affected.
        inputs.push_back({path, changed_lines_without_hunks(index, path, git::ChangeType::Modified),
                          std::nullopt, std::nullopt, ContextChangeType::Modified});
    }
    // The report names files and carries none of their text, so no token budget
    // applies: a large dependent is as affected as a small one, and leaving it
    // out would understate the impact.
    DiffContext context = expand_diff_context(index, graph, inputs, expansion_level(depth),
                                              kWithoutBudget);
    // From here on, the index and graph references above must not be used.
    release_in_background(std::move(*load.inputs));
    ImpactReport report;
    report.dependent_files = paths_of(context.dependent_files);
    report.test_files = paths_of(context.related_tests);
    add_symbols(report.affected_symbols, context.changed_symbols);
    add_symbols(report.affected_symbols, context.context_symbols);
    // Counted after both symbol lists are appended, so changed and context symbols both weigh on
    // the level.
    report.impact_level = impact_level(report.dependent_files.size(), report.affected_symbols.size());
    report.summary = std::to_string(files.size()) + " files changed, " + std::to_string(report.dependent_files.size()) +
                     " dependents affected, " + std::to_string(report.affected_symbols.size()) +
                     " symbols impacted, " + std::to_string(report.test_files.size()) + " tests related";
    return report;
}

}  // namespace tarvelline::index

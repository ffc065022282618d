/*
 * Turns Python Function symbols into Methods when a survey of their surroundings names a class
 * definition as their scope. It gathers the Function symbols that have a node, surveys them all in
 * one pass from the root of the first one's tree, then changes the kind of each candidate whose
 * entry points at a class.
 */
#include "parser/python_method_kinds.hpp"

#include <algorithm>

#include "parser/details/detail_context.hpp"
#include "parser/details/surroundings.hpp"

namespace tarvelline::parser {

void settle_python_method_kinds(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& definitions,
                                std::string_view source) {
    // Without a class there is no class body to look for.
    if (std::none_of(symbols.begin(), symbols.end(),
                     [](const model::Symbol& s) { return s.kind == model::SymbolKind::Class; })) {
        return;
    }
    std::vector<const PendingDefinition*> candidates;
    std::vector<TSNode> nodes;
    for (const PendingDefinition& definition : definitions) {
        // Definitions with an out-of-range symbol index or a null node are skipped rather than
        // indexed.
        if (definition.symbol >= symbols.size() || ts_node_is_null(definition.node)) continue;
        if (symbols[definition.symbol].kind != model::SymbolKind::Function) continue;
        candidates.push_back(&definition);
        nodes.push_back(definition.node);
    }
    if (candidates.empty()) return;
    details::DetailContext context(source, Language::Python);
    const details::Surroundings surroundings =
        details::Surroundings::survey(ts_tree_root_node(nodes.front().tree), nodes, context);
    for (const PendingDefinition* candidate : candidates) {
        const auto* entry = surroundings.find(candidate->node);
        // A candidate with no survey entry keeps its kind.
        if (entry && entry->scope == details::NodeType::ClassDefinition) {
            symbols[candidate->symbol].kind = model::SymbolKind::Method;
        }
    }
}

}  // namespace tarvelline::parser

/*
 * Decides which C++ Method symbols really are methods and demotes the rest to Function. A first
 * pass collects each Method definition with its qualifier, if it has one. That pass records
 * qualifier names that are evidently classes and keeps the nodes of unqualified definitions. The
 * file's class and struct symbol names are then added to that set. A Surroundings survey over the
 * unqualified nodes finds their enclosing scopes. A final pass settles each candidate: by set
 * membership when it is qualified, and by its enclosing scope when it is not.
 */
#include "parser/cpp_method_kinds.hpp"

#include <optional>
#include <unordered_set>

#include "parser/details/detail_context.hpp"
#include "parser/details/declared_function.hpp"
#include "parser/details/surroundings.hpp"

namespace tarvelline::parser {

void settle_cpp_method_kinds(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& definitions,
                             std::string_view source) {
    struct Candidate {
        std::size_t symbol;
        TSNode node;
        std::optional<details::DefinitionQualifier> qualifier;
    };
    details::DetailContext context(source, Language::Cpp);
    std::vector<Candidate> candidates;
    std::vector<TSNode> unqualified;
    std::unordered_set<std::string_view> classes;
    for (const PendingDefinition& definition : definitions) {
        // Entries whose index is out of range or whose node is null are ignored.
        if (definition.symbol >= symbols.size() || ts_node_is_null(definition.node)) continue;
        if (symbols[definition.symbol].kind != model::SymbolKind::Method) continue;
        Candidate candidate{definition.symbol, definition.node, details::definition_qualifier(definition.node, context)};
        if (!candidate.qualifier) {
            unqualified.push_back(definition.node);
        } else if (candidate.qualifier->evidently_class) {
            classes.insert(candidate.qualifier->name);
        }
        candidates.push_back(candidate);
    }
    // With no Method definitions there is nothing to settle, so the class scan and the survey are
    // skipped.
    if (candidates.empty()) return;
    for (const model::Symbol& symbol : symbols) {
        if (symbol.kind == model::SymbolKind::Class || symbol.kind == model::SymbolKind::Struct) {
            classes.insert(symbol.name);
        }
    }
    // When every candidate is qualified, the survey runs on a null root with no nodes.
    const details::Surroundings surroundings = details::Surroundings::survey(
        unqualified.empty() ? TSNode{} : ts_tree_root_node(unqualified.front().tree), unqualified, context);
    for (const Candidate& candidate : candidates) {
        bool method = false;
        if (candidate.qualifier) {
            method = classes.count(candidate.qualifier->name) != 0;
        } else if (const auto* entry = surroundings.find(candidate.node)) {
            method = entry->scope == details::NodeType::FieldDeclarationList;
        }
        // Kinds only ever move from Method to Function here, never the other way.
        if (!method) symbols[candidate.symbol].kind = model::SymbolKind::Function;
    }
}

}  // namespace tarvelline::parser

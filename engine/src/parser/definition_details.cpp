#include "parser/definition_details.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "parser/dense_language.hpp"
#include "parser/details/declared_function.hpp"
#include "parser/details/detail_context.hpp"
#include "parser/details/rules.hpp"
#include "parser/grammars.hpp"

namespace tarvelline::parser {
namespace {

using details::DetailContext;

// The details of one definition node, each filled on first request. The
// calls are the context's list, turned into owned names only in a symbol.
struct NodeDetails {
    std::optional<std::string> signature;
    std::optional<std::string> docstring;
    model::Visibility visibility = model::Visibility::Public;
    bool opened_by_trait = false;
    bool c_linkage = false;
    std::string partial_type;
    std::optional<std::optional<std::string>> parent;
    std::optional<details::CallList> calls;
    std::optional<Inheritance> inheritance;
    std::optional<details::Qualifiers> qualifiers;
    std::size_t symbols_left = 0;  // symbols of this node still to be filled
    bool started = false;          // whether the details of every kind are filled
};

bool is_method(const model::Symbol& symbol) { return symbol.kind == model::SymbolKind::Method; }
bool takes_calls(const model::Symbol& symbol) {
    return symbol.kind == model::SymbolKind::Function || symbol.kind == model::SymbolKind::Method;
}
bool takes_bases(const model::Symbol& symbol) {
    return symbol.kind == model::SymbolKind::Class || symbol.kind == model::SymbolKind::Interface ||
           symbol.kind == model::SymbolKind::Struct;
}

// The names of `entries` that are no built-ins.
std::vector<std::string> owned_names(std::span<const details::CallEntry> entries) {
    std::vector<std::string> owned;
    owned.reserve(entries.size());
    for (const details::CallEntry& entry : entries) {
        if (!entry.builtin) owned.emplace_back(entry.name);
    }
    return owned;
}

std::vector<model::CalledName> owned_calls(std::span<const details::CallEntry> entries) {
    std::vector<model::CalledName> owned;
    owned.reserve(entries.size());
    for (const details::CallEntry& entry : entries) {
        model::CalledName& called = owned.emplace_back();
        called.name = entry.name;
        called.bare = entry.bare;
        called.on_receiver = entry.on_receiver;
        called.on_other_receiver = entry.on_other_receiver;
        called.builtin = entry.builtin;
        called.receivers.assign(entry.receivers.begin(), entry.receivers.end());
    }
    return owned;
}

// Moves what the node's last symbol takes; copies for the others.
template <class T>
T hand_over(T& value, bool last) {
    return last ? std::move(value) : value;
}

void copy_into(model::Symbol& symbol, NodeDetails& node, const DetailContext& context) {
    const bool last = node.symbols_left <= 1;
    if (node.symbols_left > 0) --node.symbols_left;
    symbol.signature = hand_over(node.signature, last);
    symbol.docstring = hand_over(node.docstring, last);
    symbol.parent = is_method(symbol) ? hand_over(*node.parent, last) : std::nullopt;
    symbol.visibility = node.visibility;
    symbol.opened_by_trait = takes_calls(symbol) && node.opened_by_trait;
    symbol.calls = takes_calls(symbol) ? owned_names(context.names_of(*node.calls)) : std::vector<std::string>{};
    symbol.called = takes_calls(symbol) ? owned_calls(context.names_of(*node.calls)) : std::vector<model::CalledName>{};
    symbol.extends = takes_bases(symbol) ? hand_over(node.inheritance->extends, last) : std::nullopt;
    symbol.implements = takes_bases(symbol) ? hand_over(node.inheritance->implements, last) : std::vector<std::string>{};
    symbol.qualifiers = takes_calls(symbol) ? hand_over(node.qualifiers->names, last) : std::vector<std::string>{};
    symbol.module_qualifiers = takes_calls(symbol) ? node.qualifiers->modules : 0;
    symbol.object_scope = takes_calls(symbol) ? node.qualifiers->object_scope : model::ObjectScope{};
    // A member keeps C++ linkage, `A::f` written out of its class as well.
    symbol.c_linkage = symbol.kind == model::SymbolKind::Function && node.c_linkage &&
                       symbol.qualifiers.size() == symbol.module_qualifiers;
    symbol.partial_type = takes_bases(symbol) ? hand_over(node.partial_type, last) : std::string();
}

// The language whose grammar (or its dense copy) built the node's tree; F#
// (no grammar) when none does.
Language language_of_tree(TSNode node) {
    const TSLanguage* grammar = original_grammar(ts_node_language(node));
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        const auto language = static_cast<Language>(i);
        if (grammar_for(language) == grammar) return language;
    }
    return Language::FSharp;
}

// The node that holds a definition's own head: for a C++ function whose
// annotation macro the grammar split off with the body, the declaration
// before the macro, whose text, modifiers and comment are the function's.
TSNode head_of(TSNode definition, const DetailContext& context) {
    if (context.language() != Language::Cpp || context.type(definition) != details::NodeType::FunctionDefinition) {
        return definition;
    }
    return details::function_head(definition, context.source(), context.types());
}

// The details of one node, each computed on first request.
void fill_from(model::Symbol& symbol, TSNode definition, NodeDetails& node, bool fresh, DetailContext& context) {
    if (fresh) {
        const TSNode head = head_of(definition, context);
        node.signature = details::signature_of(definition, head, context);
        node.docstring = details::docstring_of(head, context);
        node.visibility = details::visibility_of(head, context);
        // Only a Rust function without `pub` needs it, and only the call graph reads it.
        node.opened_by_trait = context.language() == Language::Rust && node.visibility == model::Visibility::Private &&
                               details::opened_by_trait(definition, context);
        // A static function has no linkage a C file could name.
        node.c_linkage = context.language() == Language::Cpp && node.visibility != model::Visibility::Private &&
                         details::has_c_linkage(definition, context);
        // Only the call graph reads it, for the private members of the type's parts.
        node.partial_type = details::partial_type_of(definition, context);
    }
    if (is_method(symbol) && !node.parent) node.parent = details::parent_name_of(definition, context);
    if (takes_calls(symbol) && !node.calls) node.calls = details::calls_of(definition, context);
    if (takes_calls(symbol) && !node.qualifiers) node.qualifiers = details::qualifiers_of(definition, context);
    if (takes_bases(symbol) && !node.inheritance) node.inheritance = details::inheritance_of(definition, context);
    copy_into(symbol, node, context);
}

}  // namespace

void fill_definition_details(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& pending,
                             std::string_view source, Language language) {
    // Later starts first, and of two nodes starting together the narrower:
    // every definition comes before the definitions that enclose it.
    std::vector<PendingDefinition> order(pending);
    std::stable_sort(order.begin(), order.end(), [](const PendingDefinition& a, const PendingDefinition& b) {
        const std::uint32_t a_start = ts_node_start_byte(a.node);
        const std::uint32_t b_start = ts_node_start_byte(b.node);
        if (a_start != b_start) return a_start > b_start;
        return ts_node_end_byte(a.node) < ts_node_end_byte(b.node);
    });
    DetailContext context(source, language);
    std::vector<TSNode> nodes_to_survey;
    nodes_to_survey.reserve(pending.size());
    for (const PendingDefinition& definition : pending) {
        if (!ts_node_is_null(definition.node)) nodes_to_survey.push_back(definition.node);
    }
    const details::Surroundings surroundings = details::Surroundings::survey(
        nodes_to_survey.empty() ? TSNode{} : ts_tree_root_node(nodes_to_survey.front().tree), nodes_to_survey, context);
    context.use_surroundings(&surroundings);
    const auto wanted = [&](const PendingDefinition& definition) {
        return definition.symbol < symbols.size() && !ts_node_is_null(definition.node);
    };
    std::unordered_map<const void*, NodeDetails> nodes;
    nodes.reserve(order.size());
    for (const PendingDefinition& definition : order) {
        if (wanted(definition)) ++nodes[definition.node.id].symbols_left;
    }
    for (const PendingDefinition& definition : order) {
        if (!wanted(definition)) continue;
        NodeDetails& node = nodes.find(definition.node.id)->second;
        const bool fresh = !node.started;
        node.started = true;
        fill_from(symbols[definition.symbol], definition.node, node, fresh, context);
    }
}

void fill_definition_details(model::Symbol& symbol, TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    NodeDetails node;
    node.symbols_left = 1;
    fill_from(symbol, definition, node, true, context);
}

std::optional<std::string> extract_signature(TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    return details::signature_of(definition, head_of(definition, context), context);
}

std::optional<std::string> extract_docstring(TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    return details::docstring_of(head_of(definition, context), context);
}

std::optional<std::string> find_parent_name(TSNode definition, std::string_view source) {
    DetailContext context(source, language_of_tree(definition));
    return details::parent_name_of(definition, context);
}

model::Visibility extract_visibility(TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    return details::visibility_of(head_of(definition, context), context);
}

std::vector<std::string> extract_calls(TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    return owned_names(context.names_of(details::calls_of(definition, context)));
}

Inheritance extract_inheritance(TSNode definition, std::string_view source, Language language) {
    DetailContext context(source, language);
    return details::inheritance_of(definition, context);
}

}  // namespace tarvelline::parser

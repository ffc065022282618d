/*
 * Gives each tree-sitter grammar a table from its symbol ids to NodeType and from each Field to
 * that grammar's field id, so the rest of the parser can switch on enumerators instead of
 * comparing type names. NodeTypes::build fills one table from a grammar's symbol and field names.
 * node_types builds the tables for every language together inside the lambda passed to
 * ProcessValue::get and returns the one for the language asked. NodeTypes::child then uses the
 * stored field ids to fetch a node's child.
 */
#include "parser/details/node_types.hpp"

#include <array>
#include <string_view>

#include "parser/grammars.hpp"
#include "system/fork_guard.hpp"

namespace tarvelline::parser::details {
namespace {

// Type names in the order of NodeType, Other excluded.
constexpr std::array<std::string_view, static_cast<std::size_t>(NodeType::Count_) - 1> kTypeNames = {
    "function_definition", "function_item", "function_declaration", "method_declaration", "block",
    "compound_statement", "function_body", "body_statement", "do_block", "arrow_function", "statement_block",
    "formal_parameters",
    "=>", "(", ")", ",",
    "comment", "block_comment", "multiline_comment", "haddock", "expression_statement", "string",
    "impl_item", "struct_item", "class_definition", "class_declaration", "identifier", "type_identifier",
    "accessibility_modifier", "private", "visibility_modifier", "modifiers", "modifier", "storage_class_specifier",
    "call", "call_expression", "macro_invocation", "method_invocation", "invocation_expression", "method_call",
    "command", "application", "function_call", "attribute", "member_expression", "field_expression",
    "scoped_identifier", "selector_expression", "simple_name", "variable",
    "class", "class_heritage", "extends_clause", "implements_clause", "type_declaration", "type_spec",
    "struct_type", "field_declaration_list", "field_declaration", "superclass", "super_interfaces", "type_list",
    "class_specifier", "struct_specifier", "base_class_clause", "base_list", "generic_name", "constant",
    "base_clause", "class_interface_clause", "name", "delegation_specifiers", "delegation_specifier", "user_type",
    "constructor_declaration", "constructor_body", "compact_constructor_declaration", "assignment_expression",
    "function_declarator", "pointer_declarator", "reference_declarator", "parenthesized_declarator",
    "qualified_identifier", "namespace_identifier", "template_type", "template_function", "destructor_name",
    "template_declaration", "preproc_if", "preproc_ifdef", "preproc_else", "preproc_elif", "preproc_elifdef",
    "field_identifier", "operator_name",
    "if_statement", "elif_clause", "else_clause", "try_statement", "except_clause", "except_group_clause",
    "finally_clause", "with_statement", "decorated_definition",
    "trait_item", "mod_item", "namespace_definition", "generic_type", "scoped_type_identifier",
    "nested_namespace_specifier", "reference_type", "generic_function",
    "declaration", "init_declarator", "argument_list", "linkage_specification", "token_tree",
    "pair", "object", "variable_declarator", "this", "parenthesized_expression", "as_expression",
    "satisfies_expression", "property_identifier", "string_fragment", "function_expression", "generator_function",
    "generator_function_declaration", "method_definition", "class_body", "arguments",
};

// Field names in the order of Field; each grammar's id for these names fills fields_ in
// NodeTypes::build.
constexpr std::array<std::string_view, static_cast<std::size_t>(Field::Count_)> kFieldNames = {
    "name", "function", "attribute", "property", "field", "macro", "method", "superclasses", "type", "left", "object",
    "declarator", "scope", "body", "trait", "value", "operand", "right", "key",
};

// A name left out of either list would leave its last entry empty and shift
// every name after the gap onto the wrong enumerator.
static_assert(!kTypeNames.back().empty() && !kFieldNames.back().empty(), "a node type or field name is missing");

// Linear search by exact name. Index i maps to enumerator i + 1 because Other is left out of
// kTypeNames: "function_definition" at index 0 gives NodeType value 1. An unknown name gives
// Other.
NodeType type_for_name(std::string_view name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == name) return static_cast<NodeType>(i + 1);
    }
    return NodeType::Other;
}

}  // namespace

// A field id of 0 means the grammar has no field of that name, so the result is a null node rather
// than a lookup with id 0. A null input node also gives a null node.
TSNode NodeTypes::child(TSNode node, Field field) const noexcept {
    const TSFieldId id = fields_[static_cast<std::size_t>(field)];
    if (id == 0 || ts_node_is_null(node)) return TSNode{};
    return ts_node_child_by_field_id(node, id);
}

// A null grammar gives an empty table. Its types_ and function_like_ have no entries.
NodeTypes NodeTypes::build(const TSLanguage* grammar) {
    NodeTypes table;
    if (grammar == nullptr) return table;
    const std::uint32_t count = ts_language_symbol_count(grammar);
    table.types_.resize(count, NodeType::Other);
    // function_like_ holds one 0-or-1 flag per symbol id, set by a substring test on the name. The
    // test matches calls too: "function_call" and "method_invocation" are flagged, and "block" is
    // not.
    table.function_like_.resize(count, 0);
    // Every symbol id is classified by its own name, so aliased ids that share
    // a name with a canonical one classify the same way.
    for (std::uint32_t id = 0; id < count; ++id) {
        const char* name = ts_language_symbol_name(grammar, static_cast<TSSymbol>(id));
        if (name == nullptr) continue;
        const std::string_view text(name);
        table.types_[id] = type_for_name(text);
        table.function_like_[id] =
            text.find("function") != std::string_view::npos || text.find("method") != std::string_view::npos;
    }
    // ts_language_field_id_for_name returns 0 for a name the grammar lacks, which child then
    // treats as absent.
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        table.fields_[i] = ts_language_field_id_for_name(grammar, kFieldNames[i].data(),
                                                         static_cast<std::uint32_t>(kFieldNames[i].size()));
    }
    return table;
}

const NodeTypes& node_types(Language language) {
    // The tables for all languages are built in a single call of the lambda and kept in one array
    // indexed by Language.
    static system::ProcessValue<std::array<NodeTypes, kLanguageCount>> tables;
    const auto& built = tables.get([] {
        std::array<NodeTypes, kLanguageCount> out;
        for (std::size_t i = 0; i < kLanguageCount; ++i) out[i] = NodeTypes::build(grammar_for(static_cast<Language>(i)));
        return out;
    });
    const auto index = static_cast<std::size_t>(language);
    // A Language value at or past kLanguageCount reads the FSharp table instead of indexing
    // outside the array.
    return built[index < kLanguageCount ? index : static_cast<std::size_t>(Language::FSharp)];
}

}  // namespace tarvelline::parser::details

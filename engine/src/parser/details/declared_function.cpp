#include "parser/details/declared_function.hpp"

#include <algorithm>

#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {
namespace {

// The declarator inside a pointer, reference or parenthesized declarator: the
// last named child (a reference or parenthesized declarator holds it without
// a field name, after any attributes or calling-convention modifier).
TSNode inner_declarator(TSNode node, const NodeTypes& types) {
    if (types.is(node, NodeType::PointerDeclarator)) return types.child(node, Field::Declarator);
    const std::uint32_t count = ts_node_named_child_count(node);
    return count == 0 ? TSNode{} : ts_node_named_child(node, count - 1);
}

// The name inside a template function (`f<int>`); a null node otherwise.
TSNode template_name(TSNode node, const NodeTypes& types) {
    const TSNode name = types.child(node, Field::Name);
    return types.is(name, NodeType::Identifier) ? name : TSNode{};
}

// `f(args)` read as a variable initialized by a call: what the grammar makes
// of a function's declarator that an annotation macro follows.
bool is_call_shaped(TSNode node, const NodeTypes& types) {
    return types.is(node, NodeType::InitDeclarator) &&
           types.is(types.child(node, Field::Value), NodeType::ArgumentList);
}

// The macro that the grammar takes for the declarator of a definition whose
// real declarator it could not place: `M(args)` or a bare `M`.
bool is_macro_shaped(TSNode declarator, const NodeTypes& types) {
    if (types.is(declarator, NodeType::Identifier)) return true;
    if (!types.is(declarator, NodeType::FunctionDeclarator)) return false;
    const NodeType name = types.of(types.child(declarator, Field::Declarator));
    return name == NodeType::Identifier || name == NodeType::FieldIdentifier;
}

// The only named child of an error node that names a function; null otherwise.
TSNode declarator_in_error(TSNode error, const NodeTypes& types) {
    if (ts_node_is_null(error) || !ts_node_is_error(error) || ts_node_named_child_count(error) != 1) return TSNode{};
    const TSNode inner = ts_node_named_child(error, 0);
    return declared_function(inner, types) ? inner : TSNode{};
}

// A declaration that the parser closed with a ";" the text lacks, declaring
// a function: its declarator; null otherwise.
TSNode declarator_cut_short(TSNode declaration, const NodeTypes& types) {
    const NodeType type = types.of(declaration);
    if (type != NodeType::Declaration && type != NodeType::FieldDeclaration) return TSNode{};
    const std::uint32_t count = ts_node_child_count(declaration);
    if (count == 0 || !ts_node_is_missing(ts_node_child(declaration, count - 1))) return TSNode{};
    const TSNode declarator = types.child(declaration, Field::Declarator);
    return declared_function(declarator, types) ? declarator : TSNode{};
}

// The child of `definition` just before its declarator; null when there is none.
TSNode child_before(TSNode definition, TSNode declarator) {
    TSNode before{};
    visit_children(definition, [&](TSNode child) {
        if (child.id == declarator.id) return true;
        before = child;
        return false;
    });
    return before;
}

// Whether the text before `definition` ends the way a function declarator
// does (a parameter list's ")", a ref-qualifier or a trailing qualifier such
// as "const"), not a statement, a block, an access label or a comment: only
// then can the previous node be a declaration cut short, which is looked up
// (a sibling search costs as much as the siblings before). Spaces back to the
// previous token are read once per definition: the whole file at most once.
bool follows_declarator_text(TSNode definition, std::string_view source) {
    std::size_t at = std::min<std::size_t>(ts_node_start_byte(definition), source.size());
    while (at > 0 && (source[at - 1] == ' ' || source[at - 1] == '\t' || source[at - 1] == '\n' ||
                      source[at - 1] == '\r')) {
        --at;
    }
    const std::string_view before = source.substr(0, at);
    if (before.ends_with(')') || before.ends_with('&')) return true;
    for (const std::string_view word : {"const", "volatile", "noexcept", "override", "final"}) {
        if (!before.ends_with(word)) continue;
        const std::size_t start = before.size() - word.size();
        const char previous = start == 0 ? ' ' : before[start - 1];
        if (previous == ' ' || previous == '\t' || previous == '\n' || previous == ')') return true;
    }
    return false;
}

}  // namespace

std::optional<AnnotatedFunction> annotated_function(TSNode definition, std::string_view source,
                                                    const NodeTypes& types) {
    if (!types.is(definition, NodeType::FunctionDefinition)) return std::nullopt;
    const TSNode declarator = types.child(definition, Field::Declarator);
    if (!is_macro_shaped(declarator, types)) return std::nullopt;
    // `void Lock() M() {`: the function's own declarator sits in an error
    // just before the macro.
    const TSNode in_error = declarator_in_error(child_before(definition, declarator), types);
    if (!ts_node_is_null(in_error)) return AnnotatedFunction{in_error, definition, definition};
    // `void AssertHeld() M() {}`: a declaration cut short, then the macro as a
    // definition without a type.
    if (!ts_node_is_null(types.child(definition, Field::Type)) || !follows_declarator_text(definition, source)) {
        return std::nullopt;
    }
    // A template's declaration holds it last: `template <class T>\nR C<T>::f()\n    M(mu) {`.
    const TSNode previous = ts_node_prev_named_sibling(definition);
    TSNode declaration = previous;
    if (types.is(previous, NodeType::TemplateDeclaration)) {
        const std::uint32_t count = ts_node_named_child_count(previous);
        declaration = count == 0 ? TSNode{} : ts_node_named_child(previous, count - 1);
    }
    if (const TSNode inner = declarator_cut_short(declaration, types); !ts_node_is_null(inner)) {
        return AnnotatedFunction{inner, previous, declaration};
    }
    return std::nullopt;
}

TSNode function_head(TSNode definition, std::string_view source, const NodeTypes& types) {
    if (const auto annotated = annotated_function(definition, source, types)) return annotated->head;
    return definition;
}

TSNode naming_declarator(TSNode definition, std::string_view source, const NodeTypes& types) {
    if (const auto annotated = annotated_function(definition, source, types)) return annotated->declarator;
    return types.child(definition, Field::Declarator);
}

bool is_plain_function_declarator(TSNode declarator, const NodeTypes& types) {
    return types.is(declarator, NodeType::FunctionDeclarator) &&
           types.is(types.child(declarator, Field::Declarator), NodeType::Identifier);
}

std::optional<DeclaredFunction> declared_function(TSNode declarator, const NodeTypes& types) {
    // Down the wrappers; a function declarator whose declarator leads to
    // another one (a function returning a function pointer) gives way to the
    // inner one. The walk is iterative: its length is the nesting's depth.
    TSNode node = declarator;
    bool in_function = false;
    bool after_function = false;
    while (!ts_node_is_null(node)) {
        const NodeType type = types.of(node);
        if (type == NodeType::PointerDeclarator || type == NodeType::ReferenceDeclarator ||
            type == NodeType::ParenthesizedDeclarator) {
            node = inner_declarator(node, types);
            after_function = false;
        } else if (type == NodeType::FunctionDeclarator || is_call_shaped(node, types)) {
            // `M(name)(args)`: a macro builds the name, which no declarator shows.
            if (after_function) return std::nullopt;
            in_function = true;
            after_function = true;
            node = types.child(node, Field::Declarator);
        } else {
            break;
        }
    }
    if (!in_function || ts_node_is_null(node)) return std::nullopt;

    DeclaredFunction found;
    if (types.is(node, NodeType::QualifiedIdentifier)) {
        found.member_shaped = true;
        // `a::b::f` nests as a::(b::f): the innermost holds the last qualifier.
        do {
            found.qualified = node;
            node = types.child(node, Field::Name);
        } while (types.is(node, NodeType::QualifiedIdentifier));
    }
    switch (types.of(node)) {
        case NodeType::Identifier: found.name = node; break;
        case NodeType::TemplateFunction: found.name = template_name(node, types); break;
        case NodeType::FieldIdentifier:
        case NodeType::DestructorName:
        case NodeType::OperatorName:
            found.name = node;
            found.member_shaped = true;
            break;
        default: break;
    }
    if (ts_node_is_null(found.name)) return std::nullopt;
    return found;
}

std::optional<DefinitionQualifier> definition_qualifier(TSNode definition, const DetailContext& context) {
    if (context.type(definition) != NodeType::FunctionDefinition) return std::nullopt;
    const TSNode declarator = naming_declarator(definition, context.source(), context.types());
    const auto declared = declared_function(declarator, context.types());
    if (!declared || ts_node_is_null(declared->qualified)) return std::nullopt;
    TSNode scope = context.child(declared->qualified, Field::Scope);
    const bool templated = context.type(scope) == NodeType::TemplateType;
    if (templated) scope = context.child(scope, Field::Name);
    const NodeType scope_type = context.type(scope);
    if (scope_type != NodeType::NamespaceIdentifier && scope_type != NodeType::TypeIdentifier) return std::nullopt;
    const std::optional<std::string_view> scope_name = context.utf8_text(scope);
    if (!scope_name || scope_name->empty()) return std::nullopt;
    DefinitionQualifier result{*scope_name, templated};
    // A constructor is named like its class, a destructor by "~" and the class.
    if (context.type(declared->name) == NodeType::DestructorName ||
        (context.type(declared->name) == NodeType::Identifier && context.utf8_text(declared->name) == scope_name)) {
        result.evidently_class = true;
    }
    return result;
}

}  // namespace tarvelline::parser::details

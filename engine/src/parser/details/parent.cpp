// The enclosing type of a method.
#include "parser/details/declared_function.hpp"
#include "parser/details/member_assignment.hpp"
#include "parser/details/rules.hpp"
#include "parser/details/surroundings.hpp"

namespace tarvelline::parser::details {
namespace {

// JavaScript and TypeScript `X.prototype.name = function ...`: a method of X,
// named by the last name of X when X is a dotted path. The definition is the
// statement that holds the assignment, or the assignment itself where it is
// one of a comma expression or a later link of a chain; nothing else gives an
// owner here.
std::optional<std::string_view> prototype_owner(TSNode node, const DetailContext& context) {
    if (context.language() != Language::JavaScript && context.language() != Language::TypeScript) return std::nullopt;
    const TSNode assignment = defining_assignment(node, context);
    if (ts_node_is_null(assignment)) return std::nullopt;
    const TSNode target = context.child(assignment, Field::Left);
    if (context.type(target) != NodeType::MemberExpression) return std::nullopt;
    const TSNode prototype = context.child(target, Field::Object);
    if (context.type(prototype) != NodeType::MemberExpression) return std::nullopt;
    const TSNode property = context.child(prototype, Field::Property);
    if (ts_node_is_null(property) || context.utf8_text(property) != "prototype") return std::nullopt;
    return member_owner(prototype, context);
}

}  // namespace

std::optional<std::string> parent_name_of(TSNode node, DetailContext& context) {
    if (const auto owner = prototype_owner(node, context)) return std::string(*owner);
    // A C++ method defined outside its class names the class in its qualifier.
    if (context.language() == Language::Cpp) {
        if (const auto qualifier = definition_qualifier(node, context)) return std::string(qualifier->name);
    }
    if (const auto* entry = context.surveyed(node)) {
        if (!entry->parent) return std::nullopt;
        return std::string(*entry->parent);
    }
    std::optional<std::string_view> name;
    bool own_parent = true;
    context.visit_ancestors(node, [&](TSNode ancestor) {
        // The node's own parent is the body that holds it, never the type.
        if (own_parent) {
            own_parent = false;
            return false;
        }
        name = enclosing_type_name(ancestor, context);
        return name.has_value();
    });
    if (!name) return std::nullopt;
    return std::string(*name);
}

}  // namespace tarvelline::parser::details

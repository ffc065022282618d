// The enclosing type of a method.
#include "parser/details/rules.hpp"

namespace tarvelline::parser::details {

std::optional<std::string> parent_name_of(TSNode node, DetailContext& context) {
    std::optional<std::string> name;
    bool own_parent = true;
    context.visit_ancestors(node, [&](TSNode ancestor) {
        // The node's own parent is the body that holds it, never the type.
        if (own_parent) {
            own_parent = false;
            return false;
        }
        const NodeType type = context.type(ancestor);
        if (type != NodeType::ImplItem && type != NodeType::StructItem && type != NodeType::ClassDefinition &&
            type != NodeType::ClassDeclaration) {
            return false;
        }
        visit_children(ancestor, [&](TSNode child) {
            const NodeType child_type = context.type(child);
            if (child_type != NodeType::Identifier && child_type != NodeType::TypeIdentifier) return false;
            const auto text = context.utf8_text(child);
            if (!text) return false;
            name.emplace(*text);
            return true;
        });
        return name.has_value();
    });
    return name;
}

}  // namespace tarvelline::parser::details

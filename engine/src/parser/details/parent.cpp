// The enclosing type of a method.
#include "parser/details/declared_function.hpp"
#include "parser/details/rules.hpp"
#include "parser/details/surroundings.hpp"

namespace tarvelline::parser::details {

std::optional<std::string> parent_name_of(TSNode node, DetailContext& context) {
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

// The names a qualified call may write before a Rust or C++ function's name.
#include <algorithm>

#include "parser/details/declared_function.hpp"
#include "parser/details/rules.hpp"
#include "parser/details/surroundings.hpp"

namespace tarvelline::parser::details {
namespace {

// The path scopes around a definition that no survey reached, found by
// climbing from its parent; as the survey, no further than a function.
void climb_path_scopes(TSNode definition, const DetailContext& context, std::vector<std::string_view>& names,
                       std::size_t& modules) {
    context.visit_ancestors(definition, [&](TSNode ancestor) {
        const NodeType type = context.type(ancestor);
        if (type == NodeType::FunctionItem || type == NodeType::FunctionDefinition) return true;
        if (!is_path_scope(type)) return false;
        const std::size_t before = names.size();
        path_scope_names_of(ancestor, context, names);
        if (names.size() > kPathScopeNames) names.resize(kPathScopeNames);
        if (is_module_scope(type)) modules += names.size() - before;
        return names.size() == kPathScopeNames;
    });
}

// JavaScript and TypeScript `x.name = function ...` (`_.each = ...`,
// `exports.f = ...`, `a.b.name = ...`): the last name of x, whose member the
// function is. The definition is the statement that holds the assignment, or
// the assignment itself.
std::optional<std::string_view> assigned_member_owner(TSNode definition, const DetailContext& context) {
    const NodeType type = context.type(definition);
    if (type != NodeType::ExpressionStatement && type != NodeType::AssignmentExpression) return std::nullopt;
    const TSNode assignment = type == NodeType::ExpressionStatement ? ts_node_named_child(definition, 0) : definition;
    if (context.type(assignment) != NodeType::AssignmentExpression) return std::nullopt;
    const TSNode target = context.child(assignment, Field::Left);
    if (context.type(target) != NodeType::MemberExpression) return std::nullopt;
    const TSNode owner = context.child(target, Field::Object);
    if (context.type(owner) == NodeType::Identifier) return context.utf8_text(owner);
    if (context.type(owner) == NodeType::MemberExpression) {
        const TSNode last = context.child(owner, Field::Property);
        if (!ts_node_is_null(last)) return context.utf8_text(last);
    }
    return std::nullopt;
}

}  // namespace

Qualifiers qualifiers_of(TSNode definition, DetailContext& context) {
    if (context.language() == Language::JavaScript || context.language() == Language::TypeScript) {
        // A function assigned to a member belongs to its object, as a method to its class.
        Qualifiers result;
        if (const auto owner = assigned_member_owner(definition, context)) result.names.emplace_back(*owner);
        return result;
    }
    if (context.language() != Language::Rust && context.language() != Language::Cpp) return {};
    std::vector<std::string_view> names;
    std::size_t modules = 0;
    if (context.language() == Language::Cpp) {
        if (const auto qualifier = definition_qualifier(definition, context)) names.push_back(qualifier->name);
    }
    if (const auto surveyed = context.surveyed_path_scope_names(definition)) {
        names.insert(names.end(), surveyed->first.begin(), surveyed->first.end());
        modules = surveyed->second;
    } else {
        climb_path_scopes(definition, context, names, modules);
    }
    // A name met again is left out; the module names stay the last ones.
    Qualifiers result;
    result.names.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool module = i >= names.size() - modules;
        if (std::find(result.names.begin(), result.names.end(), names[i]) != result.names.end()) continue;
        result.names.emplace_back(names[i]);
        if (module) ++result.modules;
    }
    return result;
}

}  // namespace tarvelline::parser::details

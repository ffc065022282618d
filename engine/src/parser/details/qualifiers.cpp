// The names a qualified call may write before a Rust or C++ function's name.
#include <algorithm>

#include "parser/details/declared_function.hpp"
#include "parser/details/member_assignment.hpp"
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
// function is.
std::optional<std::string_view> assigned_member_owner(TSNode definition, const DetailContext& context) {
    const TSNode assignment = defining_assignment(definition, context);
    if (ts_node_is_null(assignment)) return std::nullopt;
    return member_owner(context.child(assignment, Field::Left), context);
}

// The ancestors of a definition the survey did not reach, from the root down to its parent.
std::vector<TSNode> root_to_parent(TSNode definition, const DetailContext& context) {
    std::vector<TSNode> ancestors;
    context.visit_ancestors(definition, [&](TSNode ancestor) {
        ancestors.push_back(ancestor);
        return false;
    });
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

// A function that belongs to an object no member assignment names: a property
// of an object literal, or a member assigned to `this` (object_member_owner).
std::optional<std::string_view> object_owner(TSNode definition, const DetailContext& context) {
    if (const auto* entry = context.surveyed(definition)) return entry->object;
    return object_member_owner(definition, root_to_parent(definition, context), context);
}

// Where the object of a function that belongs to one is defined (object_scope_of).
model::ObjectScope object_scope(TSNode definition, const DetailContext& context) {
    if (const auto* entry = context.surveyed(definition)) return entry->object_scope;
    return object_scope_of(definition, root_to_parent(definition, context), context);
}

// Every assignment of a name to a member of that same name in the file
// (`req.next = next`, `exports.f = f`, `module.exports.f = f`): the name and
// the last name of the object, the first assignment in text order kept for
// a name. One walk over the whole tree, with the cursor's own stack.
DetailContext::MemberAssignments survey_member_assignments(TSNode root, const DetailContext& context) {
    DetailContext::MemberAssignments owners;
    if (ts_node_is_null(root)) return owners;
    OwnedCursor cursor(root);
    TSTreeCursor* walk = &cursor.cursor;
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(walk);
        if (context.type(node) == NodeType::AssignmentExpression) {
            const TSNode target = context.child(node, Field::Left);
            const TSNode value = context.child(node, Field::Right);
            if (context.type(value) == NodeType::Identifier) {
                const std::optional<std::string_view> name = context.utf8_text(value);
                const std::optional<std::string_view> property =
                    context.type(target) == NodeType::MemberExpression
                        ? context.utf8_text(context.child(target, Field::Property))
                        : std::nullopt;
                if (name && property && *name == *property) {
                    if (const auto owner = member_owner(target, context)) owners.emplace(*name, *owner);
                }
            }
        }
        if (ts_tree_cursor_goto_first_child(walk)) continue;
        while (!ts_tree_cursor_goto_next_sibling(walk)) {
            if (!ts_tree_cursor_goto_parent(walk)) return owners;
        }
    }
}

// A JavaScript or TypeScript function declaration assigned to a member by
// its own name (`function next(err) {...}` with `req.next = next;`): the
// last name of that member's object.
std::optional<std::string_view> owner_by_name(TSNode definition, DetailContext& context) {
    if (context.type(definition) != NodeType::FunctionDeclaration) return std::nullopt;
    const TSNode name_node = context.child(definition, Field::Name);
    if (context.type(name_node) != NodeType::Identifier) return std::nullopt;
    const std::optional<std::string_view> name = context.utf8_text(name_node);
    if (!name) return std::nullopt;
    std::optional<DetailContext::MemberAssignments>& assignments = context.member_assignments();
    if (!assignments) assignments = survey_member_assignments(ts_tree_root_node(definition.tree), context);
    const auto found = assignments->find(*name);
    if (found == assignments->end()) return std::nullopt;
    return found->second;
}

}  // namespace

Qualifiers qualifiers_of(TSNode definition, DetailContext& context) {
    if (context.language() == Language::JavaScript || context.language() == Language::TypeScript) {
        // A function assigned to a member belongs to its object, as a method to its class.
        Qualifiers result;
        std::optional<std::string_view> owner = assigned_member_owner(definition, context);
        if (!owner) owner = object_owner(definition, context);
        if (!owner) owner = owner_by_name(definition, context);
        if (owner) result.names.emplace_back(*owner);
        if (owner && !owner->empty()) result.object_scope = object_scope(definition, context);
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

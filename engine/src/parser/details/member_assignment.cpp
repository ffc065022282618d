#include "parser/details/member_assignment.hpp"

#include <algorithm>
#include <vector>

#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {
namespace {

// The position in `ancestors` of what holds the value at `at`: the first
// ancestor above it that is no parentheses or type assertion; -1 when none.
std::ptrdiff_t holder_of(std::ptrdiff_t at, std::span<const TSNode> ancestors, const DetailContext& context) {
    for (std::ptrdiff_t k = at - 1; k >= 0; --k) {
        switch (context.type(ancestors[static_cast<std::size_t>(k)])) {
            case NodeType::ParenthesizedExpression:
            case NodeType::AsExpression:
            case NodeType::SatisfiesExpression: continue;
            default: return k;
        }
    }
    return -1;
}

std::string_view text_or_empty(TSNode node, const DetailContext& context) {
    if (ts_node_is_null(node)) return {};
    return context.utf8_text(node).value_or(std::string_view{});
}

// A property's key as the symbol is named: a plain name, or the text of a
// quoted one; empty for a computed or numeric key.
std::string_view key_name(TSNode pair, const DetailContext& context) {
    const TSNode key = context.child(pair, Field::Key);
    if (context.type(key) == NodeType::PropertyIdentifier) return text_or_empty(key, context);
    if (context.type(key) != NodeType::String || ts_node_named_child_count(key) != 1) return {};
    const TSNode fragment = ts_node_named_child(key, 0);
    return context.type(fragment) == NodeType::StringFragment ? text_or_empty(fragment, context) : std::string_view{};
}

// The name a value takes from what holds it: the variable it declares, the
// name or last name of the member it is assigned to, the key of the property
// it is; empty for anything else.
std::string_view holder_name(std::ptrdiff_t holder, std::span<const TSNode> ancestors, const DetailContext& context) {
    if (holder < 0) return {};
    const TSNode node = ancestors[static_cast<std::size_t>(holder)];
    switch (context.type(node)) {
        case NodeType::VariableDeclarator: {
            const TSNode name = context.child(node, Field::Name);
            return context.type(name) == NodeType::Identifier ? text_or_empty(name, context) : std::string_view{};
        }
        case NodeType::AssignmentExpression: {
            const TSNode target = context.child(node, Field::Left);
            if (context.type(target) == NodeType::Identifier) return text_or_empty(target, context);
            if (context.type(target) != NodeType::MemberExpression) return {};
            return text_or_empty(context.child(target, Field::Property), context);
        }
        case NodeType::Pair: return key_name(node, context);
        default: return {};
    }
}

// The name of the object literal or class at `at`: a class's own name, else
// the name its holder gives it.
std::string_view object_name(std::ptrdiff_t at, std::span<const TSNode> ancestors, const DetailContext& context) {
    const TSNode node = ancestors[static_cast<std::size_t>(at)];
    if (context.type(node) != NodeType::Object) {
        const TSNode name = context.child(node, Field::Name);
        if (!ts_node_is_null(name)) return text_or_empty(name, context);
    }
    return holder_name(holder_of(at, ancestors, context), ancestors, context);
}

// Whether the value at `at` is an argument of a call of a function named
// `callee` (`Object.defineProperty(...)`, `defineProperty(...)`).
bool argument_of(std::ptrdiff_t at, std::string_view callee, std::span<const TSNode> ancestors,
                 const DetailContext& context) {
    const std::ptrdiff_t holder = holder_of(at, ancestors, context);
    if (holder < 1 || context.type(ancestors[static_cast<std::size_t>(holder)]) != NodeType::Arguments) return false;
    const TSNode call = ancestors[static_cast<std::size_t>(holder - 1)];
    if (context.type(call) != NodeType::CallExpression) return false;
    TSNode function = context.child(call, Field::Function);
    if (context.type(function) == NodeType::MemberExpression) function = context.child(function, Field::Property);
    return context.utf8_text(function) == callee;
}

// Whether the literal at `at` describes a property (`Object.defineProperty(o,
// k, {get: function () {}})`, a value of `Object.defineProperties(o, {...})`
// or of `Object.create`'s second argument): its functions are accessors run
// on reading or writing the property, never called by their keys.
bool describes_property(std::ptrdiff_t at, std::span<const TSNode> ancestors, const DetailContext& context) {
    if (argument_of(at, "defineProperty", ancestors, context)) return true;
    const std::ptrdiff_t holder = holder_of(at, ancestors, context);
    if (holder < 1 || context.type(ancestors[static_cast<std::size_t>(holder)]) != NodeType::Pair) return false;
    return argument_of(holder - 1, "defineProperties", ancestors, context) ||
           argument_of(holder - 1, "create", ancestors, context);
}

// The name of the object `this` stands for at the end of `ancestors`, where
// no node after `from` decides it.
std::string_view this_name(std::span<const TSNode> ancestors, std::ptrdiff_t from, const DetailContext& context) {
    for (std::ptrdiff_t k = from; k >= 0; --k) {
        const TSNode node = ancestors[static_cast<std::size_t>(k)];
        switch (context.type(node)) {
            case NodeType::FunctionDeclaration:
            case NodeType::GeneratorFunctionDeclaration: return text_or_empty(context.child(node, Field::Name), context);
            case NodeType::FunctionExpression:
            case NodeType::GeneratorFunction: {
                const TSNode name = context.child(node, Field::Name);
                if (!ts_node_is_null(name)) return text_or_empty(name, context);
                const std::ptrdiff_t holder = holder_of(k, ancestors, context);
                // A property's function is called on the literal that holds it.
                if (holder > 0 && context.type(ancestors[static_cast<std::size_t>(holder)]) == NodeType::Pair) {
                    return object_name(holder - 1, ancestors, context);
                }
                return holder_name(holder, ancestors, context);
            }
            case NodeType::MethodDefinition: {
                std::ptrdiff_t owner = k - 1;
                if (owner >= 0 && context.type(ancestors[static_cast<std::size_t>(owner)]) == NodeType::ClassBody) --owner;
                return owner >= 0 ? object_name(owner, ancestors, context) : std::string_view{};
            }
            case NodeType::ClassBody: return k > 0 ? object_name(k - 1, ancestors, context) : std::string_view{};
            default: break;
        }
    }
    return {};
}

}  // namespace

TSNode defining_assignment(TSNode definition, const DetailContext& context) {
    const NodeType type = context.type(definition);
    if (type != NodeType::ExpressionStatement && type != NodeType::AssignmentExpression) return TSNode{};
    const TSNode assignment = type == NodeType::ExpressionStatement ? ts_node_named_child(definition, 0) : definition;
    return context.type(assignment) == NodeType::AssignmentExpression ? assignment : TSNode{};
}

std::optional<std::string_view> member_owner(TSNode target, const DetailContext& context) {
    if (context.type(target) != NodeType::MemberExpression) return std::nullopt;
    const TSNode owner = context.child(target, Field::Object);
    if (context.type(owner) == NodeType::Identifier) return context.utf8_text(owner);
    if (context.type(owner) == NodeType::MemberExpression) {
        const TSNode last = context.child(owner, Field::Property);
        if (!ts_node_is_null(last)) return context.utf8_text(last);
    }
    return std::nullopt;
}

namespace {

// object_member_owner, where no node of `ancestors` after `decider` decides `this`.
std::optional<std::string_view> object_member_owner_below(TSNode definition, std::span<const TSNode> ancestors,
                                                          std::ptrdiff_t decider, const DetailContext& context) {
    if (ancestors.empty()) return std::nullopt;
    if (context.type(definition) == NodeType::Pair) {
        const std::ptrdiff_t literal = static_cast<std::ptrdiff_t>(ancestors.size()) - 1;
        if (context.type(ancestors.back()) != NodeType::Object) return std::nullopt;
        if (describes_property(literal, ancestors, context)) return std::nullopt;
        return object_name(literal, ancestors, context);
    }
    const TSNode assignment = defining_assignment(definition, context);
    if (ts_node_is_null(assignment)) return std::nullopt;
    const TSNode target = context.child(assignment, Field::Left);
    if (context.type(target) != NodeType::MemberExpression) return std::nullopt;
    if (context.type(context.child(target, Field::Object)) != NodeType::This) return std::nullopt;
    return this_name(ancestors, decider, context);
}

}  // namespace


std::optional<std::string_view> object_member_owner(TSNode definition, std::span<const TSNode> ancestors,
                                                    const DetailContext& context) {
    return object_member_owner_below(definition, ancestors, static_cast<std::ptrdiff_t>(ancestors.size()) - 1,
                                     context);
}

namespace {

// Whether a node of this type is a function, whose body holds its own variables.
bool is_function_node(NodeType type) {
    switch (type) {
        case NodeType::FunctionDeclaration:
        case NodeType::FunctionExpression:
        case NodeType::GeneratorFunction:
        case NodeType::GeneratorFunctionDeclaration:
        case NodeType::ArrowFunction:
        case NodeType::MethodDefinition: return true;
        default: return false;
    }
}

// Whether `definition` is a member assigned to `this` (`this.f = function`).
bool assigned_to_this(TSNode definition, const DetailContext& context) {
    const TSNode assignment = defining_assignment(definition, context);
    if (ts_node_is_null(assignment)) return false;
    const TSNode target = context.child(assignment, Field::Left);
    return context.type(target) == NodeType::MemberExpression &&
           context.type(context.child(target, Field::Object)) == NodeType::This;
}

}  // namespace

model::ObjectScope object_scope_of(TSNode definition, std::span<const TSNode> ancestors,
                                   const DetailContext& context) {
    auto below = static_cast<std::ptrdiff_t>(ancestors.size());
    if (assigned_to_this(definition, context)) {
        // The object is made by the function that decides `this`: look above it.
        while (below > 0 && !decides_this(context.type(ancestors[static_cast<std::size_t>(below - 1)]))) --below;
        if (below > 0) --below;
    }
    model::ObjectScope scope;
    for (std::ptrdiff_t k = below - 1; k >= 0; --k) {
        const TSNode function = ancestors[static_cast<std::size_t>(k)];
        if (!is_function_node(context.type(function))) continue;
        scope.start_line = ts_node_start_point(function).row + 1;
        scope.end_line = ts_node_end_point(function).row + 1;
        break;
    }
    if (scope.at_top_level() || context.type(definition) != NodeType::Pair || ancestors.empty() ||
        context.type(ancestors.back()) != NodeType::Object) {
        return scope;
    }
    const std::ptrdiff_t literal = static_cast<std::ptrdiff_t>(ancestors.size()) - 1;
    const std::ptrdiff_t holder = holder_of(literal, ancestors, context);
    scope.local =
        holder >= 0 && context.type(ancestors[static_cast<std::size_t>(holder)]) == NodeType::VariableDeclarator;
    return scope;
}

bool decides_this(NodeType type) {
    switch (type) {
        case NodeType::FunctionExpression:
        case NodeType::GeneratorFunction:
        case NodeType::MethodDefinition:
        case NodeType::FunctionDeclaration:
        case NodeType::GeneratorFunctionDeclaration:
        case NodeType::ClassBody: return true;
        default: return false;
    }
}

std::optional<std::string_view> this_object_at(std::span<const TSNode> ancestors,
                                               std::span<const std::int32_t> deciders, const DetailContext& context) {
    if (ancestors.empty()) return std::nullopt;
    const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(ancestors.size()) - 1;
    const TSNode function = ancestors.back();
    std::optional<std::string_view> owner;
    switch (context.type(function)) {
        case NodeType::FunctionExpression:
        case NodeType::GeneratorFunction: {
            // Only a function that is itself a member: a property's value or
            // one assigned to a member. A callback's `this` is the caller's choice.
            const std::ptrdiff_t holder = holder_of(k, ancestors, context);
            if (holder < 0) return std::nullopt;
            const TSNode definition = ancestors[static_cast<std::size_t>(holder)];
            const std::span<const TSNode> above(ancestors.data(), static_cast<std::size_t>(holder));
            // The `this` a member assigned to `this` belongs to is decided above the holder.
            const std::ptrdiff_t decider = holder > 0 ? deciders[static_cast<std::size_t>(holder - 1)] : -1;
            if (context.type(definition) == NodeType::Pair) {
                owner = object_member_owner_below(definition, above, decider, context);
            } else if (!ts_node_is_null(defining_assignment(definition, context))) {
                owner = member_owner(context.child(definition, Field::Left), context);
                if (!owner) owner = object_member_owner_below(definition, above, decider, context);
            } else if (context.type(definition) == NodeType::VariableDeclarator) {
                owner = holder_name(holder, ancestors, context);
            }
            break;
        }
        case NodeType::MethodDefinition:
            // Method shorthand of an object literal; a class keeps its own rules.
            if (k > 0 && context.type(ancestors[static_cast<std::size_t>(k - 1)]) == NodeType::Object) {
                owner = object_name(k - 1, ancestors, context);
            }
            break;
        case NodeType::FunctionDeclaration:
        case NodeType::GeneratorFunctionDeclaration:
            // A constructor: its `this.name = function` members are its own.
            owner = context.utf8_text(context.child(function, Field::Name));
            break;
        default: return std::nullopt;  // a class body, or no function at all
    }
    if (owner && owner->empty()) return std::nullopt;
    return owner;
}

}  // namespace tarvelline::parser::details

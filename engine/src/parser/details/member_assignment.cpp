#include "parser/details/member_assignment.hpp"

#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {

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

}  // namespace tarvelline::parser::details

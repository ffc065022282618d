#include "parser/details/surroundings.hpp"

#include <algorithm>
#include <cstdint>

#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {

std::optional<std::string_view> enclosing_type_name(TSNode ancestor, const DetailContext& context) {
    const NodeType type = context.type(ancestor);
    if (type != NodeType::ImplItem && type != NodeType::StructItem && type != NodeType::ClassDefinition &&
        type != NodeType::ClassDeclaration && type != NodeType::ClassSpecifier && type != NodeType::StructSpecifier) {
        return std::nullopt;
    }
    std::optional<std::string_view> name;
    context.visit_children(ancestor, [&](TSNode child) {
        const NodeType child_type = context.type(child);
        if (child_type != NodeType::Identifier && child_type != NodeType::TypeIdentifier) return false;
        name = context.utf8_text(child);
        return name.has_value();
    });
    return name;
}

namespace {

// Wrappers that do not open a scope of their own: in Python the blocks of a
// body and of the if, try and with statements in it (a function written there
// is still written in that body), and decorators; elsewhere template
// declarations and preprocessor conditionals.
bool only_wraps(NodeType type, Language language) {
    if (language == Language::Python) {
        switch (type) {
            case NodeType::Block:
            case NodeType::IfStatement:
            case NodeType::ElifClause:
            case NodeType::ElseClause:
            case NodeType::TryStatement:
            case NodeType::ExceptClause:
            case NodeType::ExceptGroupClause:
            case NodeType::FinallyClause:
            case NodeType::WithStatement:
            case NodeType::DecoratedDefinition: return true;
            default: return false;
        }
    }
    switch (type) {
        case NodeType::TemplateDeclaration:
        case NodeType::PreprocIf:
        case NodeType::PreprocIfdef:
        case NodeType::PreprocElse:
        case NodeType::PreprocElif:
        case NodeType::PreprocElifdef: return true;
        default: return false;
    }
}

}  // namespace

Surroundings Surroundings::survey(TSNode root, const std::vector<TSNode>& definitions, const DetailContext& context) {
    Surroundings result;
    if (ts_node_is_null(root) || definitions.empty()) return result;

    std::vector<const void*> wanted;
    wanted.reserve(definitions.size());
    result.entries_.reserve(definitions.size());
    std::vector<std::uint32_t> starts;
    starts.reserve(definitions.size());
    for (TSNode node : definitions) {
        wanted.push_back(node.id);
        starts.push_back(ts_node_start_byte(node));
    }
    std::sort(wanted.begin(), wanted.end());
    std::sort(starts.begin(), starts.end());
    const auto is_wanted = [&](const void* id) { return std::binary_search(wanted.begin(), wanted.end(), id); };
    // Only nodes that span the start of some definition other than
    // themselves are entered: every ancestor of a definition does, while a
    // definition with none inside it (most of them) is passed over.
    const auto holds_a_definition = [&](TSNode node, bool wanted_itself) {
        const auto first = std::lower_bound(starts.begin(), starts.end(), ts_node_start_byte(node));
        const auto last = std::upper_bound(first, starts.end(), ts_node_end_byte(node));
        return last - first > (wanted_itself ? 1 : 0);
    };

    // One frame per entered node: the nearest frame at or above it that is
    // an enclosing type with a name, and the nearest that is no wrapper, so
    // each answer costs no climb.
    struct Frame {
        TSNode node;
        int named;  // index of that frame, or -1
        std::optional<std::string_view> name;
        NodeType scope;  // that frame's type, or Other
    };
    std::vector<Frame> frames;
    const auto enter = [&](TSNode node) {
        const NodeType type = context.type(node);
        const NodeType outer = frames.empty() ? NodeType::Other : frames.back().scope;
        Frame frame{node, frames.empty() ? -1 : frames.back().named, enclosing_type_name(node, context),
                    only_wraps(type, context.language()) ? outer : type};
        if (frame.name) frame.named = static_cast<int>(frames.size());
        frames.push_back(frame);
    };

    if (is_wanted(root.id)) result.entries_.emplace_back(root.id, Entry{});
    OwnedCursor walk(root);
    TSTreeCursor* cursor = &walk.cursor;
    enter(root);
    if (!ts_tree_cursor_goto_first_child(cursor)) return result;  // only the root: one entry at most
    TSNode previous{};
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(cursor);
        const bool wanted_node = is_wanted(node.id);
        if (wanted_node) {
            // The search for the enclosing type starts above the node's own parent.
            const std::size_t parent = frames.size() - 1;
            const int named = parent >= 1 ? frames[parent - 1].named : -1;
            result.entries_.emplace_back(
                node.id, Entry{previous, named >= 0 ? frames[named].name : std::nullopt, frames.back().scope});
        }
        if (holds_a_definition(node, wanted_node) && ts_tree_cursor_goto_first_child(cursor)) {
            enter(node);
            previous = TSNode{};
            continue;
        }
        previous = node;
        while (!ts_tree_cursor_goto_next_sibling(cursor)) {
            if (!ts_tree_cursor_goto_parent(cursor)) {
                result.sort_entries();
                return result;
            }
            previous = frames.back().node;
            frames.pop_back();
        }
    }
}

void Surroundings::sort_entries() {
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const Surroundings::Entry* Surroundings::find(TSNode node) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), node.id,
                                        [](const auto& entry, const void* id) { return entry.first < id; });
    return found == entries_.end() || found->first != node.id ? nullptr : &found->second;
}

}  // namespace tarvelline::parser::details

#include "parser/details/surroundings.hpp"

#include <algorithm>
#include <cstdint>

#include "parser/details/detail_context.hpp"
#include "parser/details/member_assignment.hpp"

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

bool is_path_scope(NodeType type) {
    switch (type) {
        case NodeType::ImplItem:
        case NodeType::TraitItem:
        case NodeType::ModItem:
        case NodeType::ClassSpecifier:
        case NodeType::StructSpecifier:
        case NodeType::NamespaceDefinition: return true;
        default: return false;
    }
}

std::optional<bool> c_linkage_set_by(TSNode node, const DetailContext& context) {
    switch (context.type(node)) {
        case NodeType::LinkageSpecification:
            return context.utf8_text(context.child(node, Field::Value)) == std::string_view("\"C\"");
        case NodeType::FieldDeclarationList:
        case NodeType::FunctionDefinition:
        case NodeType::CompoundStatement: return false;
        default: return std::nullopt;
    }
}

namespace {

// The last name of a type or path (`Foo`, `Foo<T>`, `a::Foo`, `&Foo`),
// through at most a few wrappers; nothing for any other node (a tuple, a
// slice).
std::optional<std::string_view> last_type_name(TSNode node, const DetailContext& context) {
    for (int step = 0; step < 8 && !ts_node_is_null(node); ++step) {
        switch (context.type(node)) {
            case NodeType::Identifier:
            case NodeType::TypeIdentifier:
            case NodeType::NamespaceIdentifier: return context.utf8_text(node);
            case NodeType::GenericType:
            case NodeType::ReferenceType: node = context.child(node, Field::Type); break;
            case NodeType::TemplateType:
            case NodeType::ScopedTypeIdentifier:
            case NodeType::QualifiedIdentifier: node = context.child(node, Field::Name); break;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

void add_name(std::optional<std::string_view> name, std::vector<std::string_view>& out) {
    if (name && !name->empty()) out.push_back(*name);
}

}  // namespace

void path_scope_names_of(TSNode node, const DetailContext& context, std::vector<std::string_view>& out) {
    switch (context.type(node)) {
        case NodeType::ImplItem: {
            // `Trait::f(x)` stands for whichever type x has: a trait names
            // its implementations only where their type has no name.
            const std::optional<std::string_view> type = last_type_name(context.child(node, Field::Type), context);
            add_name(type ? type : last_type_name(context.child(node, Field::Trait), context), out);
            break;
        }
        case NodeType::NamespaceDefinition: {
            const TSNode name = context.child(node, Field::Name);
            if (context.type(name) != NodeType::NestedNamespaceSpecifier) {
                add_name(last_type_name(name, context), out);
                break;
            }
            // `a::b::c` nests as a, then (b, then c): the names in text order, then reversed.
            const std::size_t first = out.size();
            TSNode nested = name;
            for (std::size_t depth = 0; !ts_node_is_null(nested) && depth < kPathScopeNames; ++depth) {
                TSNode inner{};
                context.visit_children(nested, [&](TSNode part) {
                    const NodeType type = context.type(part);
                    if (type == NodeType::NamespaceIdentifier) add_name(context.utf8_text(part), out);
                    else if (type == NodeType::NestedNamespaceSpecifier) inner = part;
                    return false;
                });
                nested = inner;
            }
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            break;
        }
        case NodeType::TraitItem:
        case NodeType::ModItem:
        case NodeType::ClassSpecifier:
        case NodeType::StructSpecifier: add_name(last_type_name(context.child(node, Field::Name), context), out); break;
        default: break;
    }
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
    // Rust and C++ frames also keep the nearest frame at or above them that
    // is a path scope (none past a function: what a function holds no path
    // names), with the names of their own scope on a stack beside them.
    struct Frame {
        TSNode node;
        int named;  // index of that frame, or -1
        std::optional<std::string_view> name;
        NodeType scope;  // that frame's type, or Other
        int path_scope = -1;        // index of that frame, or -1
        int outer_path_scope = -1;  // of a path scope: the one around it, or -1
        std::size_t names_begin = 0;  // its own names in frame_names
        std::size_t names_end = 0;
        bool c_linkage = false;  // C++: see Entry::c_linkage
    };
    const bool takes_paths = context.language() == Language::Rust || context.language() == Language::Cpp;
    const bool takes_linkage = context.language() == Language::Cpp;
    const bool takes_objects =
        context.language() == Language::JavaScript || context.language() == Language::TypeScript;
    std::vector<Frame> frames;
    std::vector<TSNode> path;  // the frames' nodes, for the JavaScript object rule
    std::vector<std::string_view> frame_names;
    const auto enter = [&](TSNode node) {
        const NodeType type = context.type(node);
        const NodeType outer = frames.empty() ? NodeType::Other : frames.back().scope;
        Frame frame{node, frames.empty() ? -1 : frames.back().named, enclosing_type_name(node, context),
                    only_wraps(type, context.language()) ? outer : type};
        if (frame.name) frame.named = static_cast<int>(frames.size());
        frame.names_begin = frame.names_end = frame_names.size();
        if (takes_paths) {
            frame.path_scope = frames.empty() ? -1 : frames.back().path_scope;
            if (type == NodeType::FunctionItem || type == NodeType::FunctionDefinition) {
                frame.path_scope = -1;
            } else if (is_path_scope(type)) {
                frame.outer_path_scope = frame.path_scope;
                frame.path_scope = static_cast<int>(frames.size());
                path_scope_names_of(node, context, frame_names);
                frame.names_end = frame_names.size();
            }
        }
        if (takes_linkage) {
            frame.c_linkage = c_linkage_set_by(node, context).value_or(!frames.empty() && frames.back().c_linkage);
        }
        frames.push_back(frame);
        if (takes_objects) path.push_back(node);
    };
    const auto leave = [&] {
        frame_names.resize(frames.back().names_begin);
        frames.pop_back();
        if (takes_objects) path.pop_back();
    };
    // The names of the path scopes around the current node, innermost first.
    const auto add_path_names = [&](Entry& entry) {
        entry.path_names_begin = static_cast<std::uint32_t>(result.path_names_.size());
        for (int f = frames.back().path_scope; f >= 0; f = frames[static_cast<std::size_t>(f)].outer_path_scope) {
            const Frame& scope = frames[static_cast<std::size_t>(f)];
            for (std::size_t n = scope.names_begin; n < scope.names_end; ++n) {
                if (entry.path_names_count == kPathScopeNames) return;
                result.path_names_.push_back(frame_names[n]);
                ++entry.path_names_count;
                if (is_module_scope(context.type(scope.node))) ++entry.path_module_names;
            }
        }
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
            Entry entry;
            entry.previous = previous;
            entry.parent = named >= 0 ? frames[named].name : std::nullopt;
            entry.scope = frames.back().scope;
            if (takes_paths) add_path_names(entry);
            if (takes_objects) {
                entry.object = object_member_owner(node, path, context);
                entry.object_scope = object_scope_of(node, path, context);
            }
            entry.c_linkage = frames.back().c_linkage;
            entry.depth = static_cast<std::uint32_t>(frames.size());
            result.entries_.emplace_back(node.id, entry);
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
            leave();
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

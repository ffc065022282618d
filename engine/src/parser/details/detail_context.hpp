#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/details/node_types.hpp"
#include "parser/details/surroundings.hpp"
#include "parser/language.hpp"

namespace tarvelline::parser::details {

// What the detail rules read about one file: its text, its language and the
// tree around a definition. One context may serve every definition of one
// parse; what it keeps stays valid only for that tree and text.
class DetailContext {
public:
    DetailContext(std::string_view source, Language language)
        : source_(source), language_(language), types_(&node_types(language)) {}

    std::string_view source() const { return source_; }
    Language language() const { return language_; }
    const NodeTypes& types() const { return *types_; }
    NodeType type(TSNode node) const { return types_->of(node); }
    TSNode child(TSNode node, Field field) const { return types_->child(node, field); }

    // The node's bytes (clamped to the text), or nothing when they are not valid UTF-8.
    std::optional<std::string_view> utf8_text(TSNode node) const;

    // Answers about the surroundings of the definitions of this parse, when
    // they were surveyed (the survey must outlive the context's use).
    void use_surroundings(const Surroundings* surroundings) { surroundings_ = surroundings; }
    const Surroundings::Entry* surveyed(TSNode node) const {
        return surroundings_ != nullptr ? surroundings_->find(node) : nullptr;
    }

    // The visible node directly before `node` among its parent's children; a null node when there is none.
    TSNode previous_sibling(TSNode node) const {
        if (const auto* entry = surveyed(node)) return entry->previous;
        return ts_node_prev_sibling(node);
    }

    // Calls `visit` with each ancestor of `node`, its parent first, until `visit` returns true.
    template <class Visit>
    void visit_ancestors(TSNode node, Visit&& visit) const {
        const std::vector<TSNode> path = ancestors(node);
        for (std::size_t k = path.size(); k-- > 0;) {
            if (visit(path[k])) return;
        }
    }

    // The offset where the line holding byte `pos` begins (just after the
    // previous line feed, or 0).
    std::size_t line_start(std::size_t pos);

    // The callee names of a subtree, kept once gathered so that an enclosing
    // definition takes them over instead of walking that subtree again.
    const std::vector<std::string>* known_calls(TSNode node, TSSymbol symbol) const;
    const std::vector<std::string>& remember_calls(TSNode node, std::vector<std::string> names);

private:
    // The root down to the node's parent, found in one descent (asking the
    // library for each parent would descend from the root once per level).
    std::vector<TSNode> ancestors(TSNode node) const;

    std::string_view source_;
    Language language_;
    const NodeTypes* types_;
    const Surroundings* surroundings_ = nullptr;
    // [line_begin_, line_scanned_) holds no line feed and line_begin_ starts a line.
    std::size_t line_begin_ = 0;
    std::size_t line_scanned_ = 0;
    std::unordered_map<const void*, std::vector<std::string>> calls_by_node_;
    std::vector<bool> calls_by_symbol_;  // whether a node of this grammar symbol has an entry
};

// A tree cursor released on every way out of its scope.
struct OwnedCursor {
    explicit OwnedCursor(TSNode node) : cursor(ts_tree_cursor_new(node)) {}
    ~OwnedCursor() { ts_tree_cursor_delete(&cursor); }
    OwnedCursor(const OwnedCursor&) = delete;
    OwnedCursor& operator=(const OwnedCursor&) = delete;
    TSTreeCursor cursor;
};

// Calls `visit` with each direct child of `node` in order, named and
// anonymous alike, until `visit` returns true; true when it stopped early.
template <class Visit>
bool visit_children(TSNode node, Visit&& visit) {
    if (ts_node_is_null(node)) return false;
    OwnedCursor cursor(node);
    if (!ts_tree_cursor_goto_first_child(&cursor.cursor)) return false;
    do {
        if (visit(ts_tree_cursor_current_node(&cursor.cursor))) return true;
    } while (ts_tree_cursor_goto_next_sibling(&cursor.cursor));
    return false;
}

// The first direct child for which `accept` holds; a null node when none does.
template <class Accept>
TSNode first_child_where(TSNode node, Accept&& accept) {
    TSNode found{};
    visit_children(node, [&](TSNode child) {
        if (!accept(child)) return false;
        found = child;
        return true;
    });
    return found;
}

}  // namespace tarvelline::parser::details

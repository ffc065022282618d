#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

#include "parser/details/node_types.hpp"
#include "parser/details/tree_locator.hpp"
#include "parser/language.hpp"

namespace tarvelline::parser::details {

// What the detail rules read about one file: its text, its language and the
// tree around a definition. One context may serve every definition of a
// parse; it keeps only lookups that stay valid for that tree and text.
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

    // The visible node directly before `node` among its parent's children; a null node when there is none.
    TSNode previous_sibling(TSNode node);

    // Calls `visit` with each ancestor of `node`, its parent first, until `visit` returns true.
    template <class Visit>
    void visit_ancestors(TSNode node, Visit&& visit);

    // The offset where the line holding byte `pos` begins (just after the
    // previous line feed, or 0).
    std::size_t line_start(std::size_t pos);

private:
    std::string_view source_;
    Language language_;
    const NodeTypes* types_;
    TreeLocator locator_;
    // [line_begin_, line_scanned_) holds no line feed and line_begin_ starts a line.
    std::size_t line_begin_ = 0;
    std::size_t line_scanned_ = 0;
};

template <class Visit>
void DetailContext::visit_ancestors(TSNode node, Visit&& visit) {
    if (const auto depth = locator_.locate(node)) {
        const auto& path = locator_.path();
        for (std::size_t k = *depth; k-- > 0;) {
            if (visit(path[k])) return;
        }
        return;
    }
    for (TSNode parent = ts_node_parent(node); !ts_node_is_null(parent); parent = ts_node_parent(parent)) {
        if (visit(parent)) return;
    }
}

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

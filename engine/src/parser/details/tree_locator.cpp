/*
 * Implements TreeLocator by keeping one tree cursor in step with two stacks: path_ holds the nodes
 * from the root to the cursor's node, and previous_ the sibling each of them was reached from.
 * locate keeps the part of the path that still spans a new target and walks on from there. Targets
 * asked in source order therefore share most of the walk. Apart from restart, the cursor moves
 * only through pop_to, first_child and next_sibling, which push, pop or replace both stacks
 * together.
 */
#include "parser/details/tree_locator.hpp"

#include <cstdint>

namespace tarvelline::parser::details {

TreeLocator::~TreeLocator() {
    if (has_cursor_) ts_tree_cursor_delete(&cursor_);
}

// An existing cursor is reset rather than recreated; the stacks restart with the root alone, whose
// previous sibling is a null node.
void TreeLocator::restart(TSNode root) {
    if (has_cursor_) {
        ts_tree_cursor_reset(&cursor_, root);
    } else {
        cursor_ = ts_tree_cursor_new(root);
        has_cursor_ = true;
    }
    tree_ = root.tree;
    path_.assign(1, root);
    previous_.assign(1, TSNode{});
}

void TreeLocator::pop_to(std::size_t size) {
    while (path_.size() > size) {
        ts_tree_cursor_goto_parent(&cursor_);
        path_.pop_back();
        previous_.pop_back();
    }
}

bool TreeLocator::first_child() {
    if (!ts_tree_cursor_goto_first_child(&cursor_)) return false;
    path_.push_back(ts_tree_cursor_current_node(&cursor_));
    previous_.push_back(TSNode{});
    return true;
}

bool TreeLocator::next_sibling() {
    const TSNode before = path_.back();
    if (!ts_tree_cursor_goto_next_sibling(&cursor_)) return false;
    path_.back() = ts_tree_cursor_current_node(&cursor_);
    previous_.back() = before;
    return true;
}

std::optional<std::size_t> TreeLocator::locate(TSNode target) {
    if (ts_node_is_null(target)) return std::nullopt;
    // No cursor yet, or a target from another tree, starts the path over at that tree's root.
    if (!has_cursor_ || tree_ != target.tree) restart(ts_tree_root_node(target.tree));

    // Already on the path: an enclosing definition asked after an inner one.
    for (std::size_t k = path_.size(); k-- > 0;) {
        if (path_[k].id == target.id) return k;
    }

    const std::uint32_t start = ts_node_start_byte(target);
    const std::uint32_t end = ts_node_end_byte(target);
    const auto contains = [&](TSNode node) {
        return ts_node_start_byte(node) <= start && end <= ts_node_end_byte(node);
    };

    // The deepest kept node that spans the target; below it, carry on from
    // the kept child when that child lies before the target, else start over
    // at the first child.
    std::size_t deepest = path_.size() - 1;
    while (deepest > 0 && !contains(path_[deepest])) --deepest;
    // Example: with path root, A, B and only the root spanning the target, deepest is 0 and the
    // path is cut to root, A; if A starts after the target the walk restarts at the root's first
    // child, else it steps on from A to its next sibling.
    if (deepest + 1 < path_.size()) {
        pop_to(deepest + 2);
        if (ts_node_start_byte(path_.back()) > start) {
            pop_to(deepest + 1);
            if (!first_child()) return std::nullopt;
        }
    } else if (!first_child()) {
        return std::nullopt;
    }

    for (;;) {
        const TSNode node = path_.back();
        if (node.id == target.id) return path_.size() - 1;
        // Siblings come in source order, so a node starting after the target means the target is
        // not reachable along this walk.
        if (ts_node_start_byte(node) > start) return std::nullopt;  // went past it
        if (contains(node) && first_child()) continue;
        if (!next_sibling()) return std::nullopt;
    }
}

}  // namespace tarvelline::parser::details

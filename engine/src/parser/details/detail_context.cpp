/*
 * Gives DetailContext its out-of-line parts: node text checked for UTF-8, the ancestor path found
 * in one descent from the root, a cached line-start search, child lists filled only as far as
 * visits ask, and a store of callee-name lists keyed by node id. The line-start cache pays off
 * when successive questions move forward through the text. Every kept call list is one run of a
 * single array, so a CallList is only an offset and a count. Names made by keep_name sit in a
 * deque, whose existing strings stay in place as more are added, so their views remain valid.
 */
#include "parser/details/detail_context.hpp"

#include <cstring>

#include "parser/source_text.hpp"
#include "text/utf8.hpp"

namespace tarvelline::parser::details {

std::optional<std::string_view> DetailContext::utf8_text(TSNode node) const {
    const std::string_view text = node_source(node, source_);
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// Empty for a null node or the root; otherwise the root first, down to the parent.
std::vector<TSNode> DetailContext::ancestors(TSNode node) const {
    std::vector<TSNode> path;
    if (ts_node_is_null(node)) return path;
    TSNode current = ts_tree_root_node(node.tree);
    if (current.id == node.id) return path;
    while (!ts_node_is_null(current)) {
        path.push_back(current);
        const TSNode next = ts_node_child_with_descendant(current, node);
        // The step that would land on the node itself ends the path, so the node is never in it.
        if (ts_node_is_null(next) || next.id == node.id) break;
        current = next;
    }
    return path;
}

std::size_t DetailContext::line_start(std::size_t pos) {
    if (pos > source_.size()) pos = source_.size();
    // The stretch up to line_scanned_ holds no line feed, so any pos in it shares the cached line.
    if (line_begin_ <= pos && pos <= line_scanned_) return line_begin_;
    // Searching back only to where the last answer's line-feed-free stretch
    // ended keeps many definitions on one long line linear in the line.
    const std::size_t floor = pos > line_scanned_ ? line_scanned_ : 0;
    // Searches back through [floor, pos) for the nearest feed. Example: a last answer of 80
    // scanned to 100, now pos 150: only bytes 100..149 are searched, and with no feed there the
    // answer stays 80.
    const void* feed = pos > floor ? memrchr(source_.data() + floor, '\n', pos - floor) : nullptr;
    if (feed != nullptr) {
        line_begin_ = static_cast<std::size_t>(static_cast<const char*>(feed) - source_.data()) + 1;
    } else if (floor == 0) {
        line_begin_ = 0;
    }
    line_scanned_ = pos;
    return line_begin_;
}

bool DetailContext::ChildList::gather_next() {
    if (complete) return false;
    TSTreeCursor* walk = nullptr;
    bool moved = false;
    // The first call puts the cursor on the first child; later calls step on from the child it
    // stands on.
    if (!started) {
        started = true;
        walk = cursor.start(node);
        moved = ts_tree_cursor_goto_first_child(walk);
    } else {
        walk = cursor.current();
        moved = ts_tree_cursor_goto_next_sibling(walk);
    }
    if (!moved) {
        complete = true;
        return false;
    }
    children.push_back(ts_tree_cursor_current_node(walk));
    return true;
}

DetailContext::ChildList& DetailContext::list_for(TSNode node) const {
    ChildList& list = child_lists_[depth_];
    // Comparing the tree as well keeps a node of another tree with the same id from reusing this
    // list; on a reset the vector keeps its capacity.
    if (list.node.id != node.id || list.node.tree != node.tree) {
        list.node = node;
        list.children.clear();
        list.started = false;
        list.complete = false;
    }
    return list;
}

const CallList* DetailContext::known_calls(TSNode node, TSSymbol symbol) const {
    // The per-symbol flag answers most lookups for kinds of node never remembered without touching
    // the hash map.
    if (symbol >= calls_by_symbol_.size() || !calls_by_symbol_[symbol]) return nullptr;
    const auto found = calls_by_node_.find(node.id);
    return found == calls_by_node_.end() ? nullptr : &found->second;
}

CallList DetailContext::remember_calls(TSNode node, const std::vector<CallEntry>& names) {
    const TSSymbol symbol = ts_node_symbol(node);
    if (symbol >= calls_by_symbol_.size()) calls_by_symbol_.resize(static_cast<std::size_t>(symbol) + 1, false);
    calls_by_symbol_[symbol] = true;
    // The new run begins at the array's current end: with 5 names kept, adding 3 gives {5, 3}.
    const CallList list{call_names_.size(), names.size()};
    call_names_.insert(call_names_.end(), names.begin(), names.end());
    // A second remember for the same node points it at the new run; the old run stays in the array
    // unread.
    calls_by_node_.insert_or_assign(node.id, list);
    return list;
}

std::string_view DetailContext::keep_name(std::string name) { return made_names_.emplace_back(std::move(name)); }

}  // namespace tarvelline::parser::details

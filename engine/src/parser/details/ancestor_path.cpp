#include "parser/details/ancestor_path.hpp"

#include <span>

#include "parser/details/detail_context.hpp"
#include "parser/details/member_assignment.hpp"

namespace tarvelline::parser::details {
namespace {

// Whether `outer` spans more than `inner` and all of it. Two nodes of a tree
// that overlap are one inside the other, so such a node holds a node that
// is not empty.
bool spans_more(TSNode outer, TSNode inner) {
    const std::uint32_t start = ts_node_start_byte(outer);
    const std::uint32_t end = ts_node_end_byte(outer);
    const std::uint32_t inner_start = ts_node_start_byte(inner);
    const std::uint32_t inner_end = ts_node_end_byte(inner);
    return start <= inner_start && inner_end <= end && (start < inner_start || inner_end < end);
}

}  // namespace

void AncestorPath::start(TSNode root, NodeType type) {
    // A placed path is one chain from the root down; an unplaced walk's
    // nodes follow a chain they may not belong to.
    if (!placed_) nodes_.resize(walk_begin_);
    types_.resize(nodes_.size());
    deciders_.resize(nodes_.size());
    owners_.resize(nodes_.size());
    walk_begin_ = nodes_.size();
    placed_ = false;
    push(root, type);
}

void AncestorPath::enter(TSNode node, NodeType type) { push(node, type); }

void AncestorPath::leave() {
    nodes_.pop_back();
    types_.pop_back();
    deciders_.pop_back();
    owners_.pop_back();
}

std::optional<std::string_view> AncestorPath::this_object(const DetailContext& context) {
    if (nodes_.empty()) return std::nullopt;
    if (!placed_) place(context);
    const std::int32_t decider = deciders_.back();
    if (decider < 0) return std::nullopt;
    const auto at = static_cast<std::size_t>(decider);
    if (!owners_[at]) {
        owners_[at] = this_object_at(std::span<const TSNode>(nodes_.data(), at + 1),
                                     std::span<const std::int32_t>(deciders_.data(), at + 1), context);
    }
    return *owners_[at];
}

void AncestorPath::place(const DetailContext& context) {
    const std::vector<TSNode> walk(nodes_.begin() + static_cast<std::ptrdiff_t>(walk_begin_), nodes_.end());
    const std::vector<NodeType> walk_types(types_.begin() + static_cast<std::ptrdiff_t>(walk_begin_), types_.end());
    nodes_.resize(walk_begin_);
    types_.resize(walk_begin_);
    deciders_.resize(walk_begin_);
    owners_.resize(walk_begin_);
    chain_to(walk.front(), context);
    walk_begin_ = nodes_.size();
    placed_ = true;
    for (std::size_t k = 0; k < walk.size(); ++k) push(walk[k], walk_types[k]);
}

void AncestorPath::chain_to(TSNode root, const DetailContext& context) {
    const TSNode top = ts_tree_root_node(root.tree);
    std::size_t keep = nodes_.size();
    // An empty node may border nodes it is not in: its chain starts afresh.
    if (keep == 0 || nodes_.front().id != top.id || nodes_.front().tree != root.tree || ts_node_start_byte(root) == ts_node_end_byte(root)) keep = 0;
    bool found = false;
    for (; keep > 0; --keep) {
        const TSNode node = nodes_[keep - 1];
        if (node.id == root.id) {
            --keep;
            found = true;
            break;
        }
        if (spans_more(node, root)) break;
    }
    nodes_.resize(keep);
    types_.resize(keep);
    deciders_.resize(keep);
    owners_.resize(keep);
    if (found || root.id == top.id) return;
    // Down from the nearest kept node, as DetailContext::ancestors descends from the root.
    if (nodes_.empty()) push(top, context.type(top));
    for (TSNode current = nodes_.back();;) {
        const TSNode next = ts_node_child_with_descendant(current, root);
        if (ts_node_is_null(next) || next.id == root.id) return;
        push(next, context.type(next));
        current = next;
    }
}

void AncestorPath::push(TSNode node, NodeType type) {
    const auto at = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(node);
    types_.push_back(type);
    deciders_.push_back(decides_this(type) ? at : (at > 0 ? deciders_.back() : -1));
    owners_.emplace_back();
}

}  // namespace tarvelline::parser::details

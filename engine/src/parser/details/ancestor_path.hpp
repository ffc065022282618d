#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/details/node_types.hpp"

namespace tarvelline::parser::details {

class DetailContext;

// JavaScript and TypeScript: the nodes from the root down to where a call
// walk stands, kept as the walk moves, so that the object `this` stands for
// at a call (this_object_at) costs no descent from the root per call. The
// nodes above the walk's own root are found only when a call first asks, and
// found from those of the walk before, which the next walk (an enclosing
// definition, an earlier one) mostly shares.
class AncestorPath {
public:
    // Starts a walk at `root`, which becomes the node the walk stands on.
    void start(TSNode root, NodeType type);
    // The walk steps down onto `node`, or back up from the node it stands on.
    void enter(TSNode node, NodeType type);
    void leave();

    // The object `this` stands for at a child of the node the walk stands
    // on (this_object_at); each function's answer is kept while it is on
    // the path.
    std::optional<std::string_view> this_object(const DetailContext& context);

private:
    // Puts the nodes above the walk's root in front of the walk's own.
    void place(const DetailContext& context);
    // The chain from the root down to the parent of `root`, reusing the
    // part of the chain before `walk_begin_` that lies above it.
    void chain_to(TSNode root, const DetailContext& context);
    void push(TSNode node, NodeType type);

    std::vector<TSNode> nodes_;
    std::vector<NodeType> types_;
    // For each node, the position of the nearest node at or above it that
    // decides `this` (decides_this); -1 when none. Set once placed.
    std::vector<std::int32_t> deciders_;
    // The answer for a deciding node, once asked.
    std::vector<std::optional<std::optional<std::string_view>>> owners_;
    std::size_t walk_begin_ = 0;  // where the walk's root stands
    bool placed_ = false;         // whether the nodes before walk_begin_ are the root's ancestors
};

}  // namespace tarvelline::parser::details

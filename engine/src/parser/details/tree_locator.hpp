#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include <tree_sitter/api.h>

namespace tarvelline::parser::details {

// Finds the ancestors and the previous sibling of nodes of one tree.
//
// The library answers both by descending from the root and stepping over
// every earlier sibling on the way, so asking once per definition costs time
// proportional to the number of definitions before it. The locator keeps the
// path to the last node it found and moves forward from there; the query
// cursor reports definitions roughly in source order, so a whole file costs
// about one walk over the nodes between them. It only ever reports what the
// library would: visible nodes, named and anonymous alike.
class TreeLocator {
public:
    TreeLocator() = default;
    ~TreeLocator();
    TreeLocator(const TreeLocator&) = delete;
    TreeLocator& operator=(const TreeLocator&) = delete;

    // The depth of `target` on the kept path (0 for the root) once the path
    // leads to it; nothing when the walk cannot reach it (the caller then
    // asks the library).
    std::optional<std::size_t> locate(TSNode target);

    // For a depth returned by locate: the node's previous sibling (a null
    // node for a first child) and its ancestor at depth `depth` - 1 - k.
    TSNode previous_sibling(std::size_t depth) const { return previous_[depth]; }
    const std::vector<TSNode>& path() const { return path_; }

private:
    void restart(TSNode root);
    void pop_to(std::size_t size);
    bool first_child();
    bool next_sibling();

    std::vector<TSNode> path_;      // the root down to the cursor's node
    std::vector<TSNode> previous_;  // previous sibling of each path node
    TSTreeCursor cursor_{};
    bool has_cursor_ = false;
    const TSTree* tree_ = nullptr;
};

}  // namespace tarvelline::parser::details

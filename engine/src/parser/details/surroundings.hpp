#pragma once
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/details/node_types.hpp"

namespace tarvelline::parser::details {

class DetailContext;

// What lies around each definition of a file: the node just before it and
// the name of the type that encloses it. The library finds either by
// descending from the root once per question; a definition nested n levels
// deep then costs n descents of n levels. One walk down the paths that lead
// to the definitions answers all of them at once.
class Surroundings {
public:
    struct Entry {
        TSNode previous{};                       // previous sibling, named or anonymous; null when first
        std::optional<std::string_view> parent;  // see enclosing_type_name
        // The type of the scope the node is written in: its nearest ancestor
        // that does more than wrap it (Other at the root). C and C++ template
        // declarations and preprocessor conditionals only wrap; so do Python
        // blocks, decorators and if, try and with statements with their
        // clauses, so that a function's scope is the body it belongs to.
        NodeType scope = NodeType::Other;
    };

    // Walks from `root` into every node that spans one of `definitions`.
    static Surroundings survey(TSNode root, const std::vector<TSNode>& definitions, const DetailContext& context);

    // The entry of a surveyed node; nothing for a node the walk did not reach.
    const Entry* find(TSNode node) const;

private:
    // Sorted by node once the walk is done; a node is reached once, so each has one entry.
    void sort_entries();
    std::vector<std::pair<const void*, Entry>> entries_;
};

// The name of `ancestor` when it is an enclosing type ("impl_item",
// "struct_item", "class_definition", "class_declaration", or the C++
// "class_specifier" and "struct_specifier"): its first child of type
// "identifier" or "type_identifier" whose text is valid UTF-8.
std::optional<std::string_view> enclosing_type_name(TSNode ancestor, const DetailContext& context);

}  // namespace tarvelline::parser::details

#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "model/symbol.hpp"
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
        // Rust and C++: where its names among path_scope_names start, how
        // many there are, and how many of the last of them name modules or
        // namespaces (the others name types, which never hold those).
        std::uint32_t path_names_begin = 0;
        std::uint32_t path_names_count = 0;
        std::uint32_t path_module_names = 0;
        // JavaScript and TypeScript: the name of the object the node belongs
        // to as a property of an object literal or a member assigned to
        // `this` (object_member_owner).
        std::optional<std::string_view> object;
        // JavaScript and TypeScript: where the object the node would belong
        // to is defined (object_scope_of).
        model::ObjectScope object_scope;
        // C++: whether the nearest ancestor that sets a linkage
        // (c_linkage_set_by) gives C linkage.
        bool c_linkage = false;
        // How many nodes lie above it, the root counted.
        std::uint32_t depth = 0;
    };

    // Walks from `root` into every node that spans one of `definitions`.
    static Surroundings survey(TSNode root, const std::vector<TSNode>& definitions, const DetailContext& context);

    // The entry of a surveyed node; nothing for a node the walk did not reach.
    const Entry* find(TSNode node) const;

    // Rust and C++: the names of the scopes around an entry's node that a
    // path may name it by (path_scope_names_of), the innermost scope first,
    // at most kPathScopeNames of them.
    std::span<const std::string_view> path_scope_names(const Entry& entry) const {
        return std::span<const std::string_view>(path_names_).subspan(entry.path_names_begin, entry.path_names_count);
    }

private:
    // Sorted by node once the walk is done; a node is reached once, so each has one entry.
    void sort_entries();
    std::vector<std::pair<const void*, Entry>> entries_;
    std::vector<std::string_view> path_names_;
};

// The most scope names kept for one definition: enough for any real nesting,
// and a bound on the work of a hostile one.
inline constexpr std::size_t kPathScopeNames = 8;

// Whether `node` is a scope that a Rust or C++ path names: an impl block, a
// trait or a module, a class, a struct or a namespace.
bool is_path_scope(NodeType type);

// Whether such a scope is a module or a namespace.
inline bool is_module_scope(NodeType type) { return type == NodeType::ModItem || type == NodeType::NamespaceDefinition; }

// The names a path gives the scope `node` (is_path_scope), appended to `out`:
// an impl block's type (its trait when the type has no name: a tuple, a
// slice); a trait's, module's, class's or struct's name; a namespace's
// names, the innermost first (`a::b` gives b, a). Generic arguments, leading
// path parts and references are left out (`Box<T>` gives Box, `io::Error`
// gives Error, `&Foo` gives Foo).
void path_scope_names_of(TSNode node, const DetailContext& context, std::vector<std::string_view>& out);

// C++: the language linkage `node` gives the functions written in it: C for
// an `extern "C"` specification; C++ for any other specification, a class
// body (a member keeps C++ linkage whatever surrounds its class) and a
// function or block; nothing for a node that keeps the linkage around it (a
// namespace, a preprocessor conditional).
std::optional<bool> c_linkage_set_by(TSNode node, const DetailContext& context);

// The name of `ancestor` when it is an enclosing type ("impl_item",
// "struct_item", "class_definition", "class_declaration", or the C++
// "class_specifier" and "struct_specifier"): its first child of type
// "identifier" or "type_identifier" whose text is valid UTF-8.
std::optional<std::string_view> enclosing_type_name(TSNode ancestor, const DetailContext& context);

}  // namespace tarvelline::parser::details

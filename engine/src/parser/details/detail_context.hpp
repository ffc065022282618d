#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/details/ancestor_path.hpp"
#include "parser/details/call_names.hpp"
#include "parser/details/node_types.hpp"
#include "parser/details/surroundings.hpp"
#include "parser/language.hpp"

namespace tarvelline::parser::details {

// A tree cursor released on every way out of its scope.
struct OwnedCursor {
    explicit OwnedCursor(TSNode node) : cursor(ts_tree_cursor_new(node)) {}
    ~OwnedCursor() { ts_tree_cursor_delete(&cursor); }
    OwnedCursor(const OwnedCursor&) = delete;
    OwnedCursor& operator=(const OwnedCursor&) = delete;
    TSTreeCursor cursor;
};

// A tree cursor kept for many walks: each start moves it onto a new node and
// keeps the stack it has grown, so a walk costs no allocation once warm.
class ReusableCursor {
public:
    ReusableCursor() = default;
    ~ReusableCursor() {
        if (live_) ts_tree_cursor_delete(&cursor_);
    }
    ReusableCursor(const ReusableCursor&) = delete;
    ReusableCursor& operator=(const ReusableCursor&) = delete;

    // The cursor, standing on `node` as if newly made there.
    TSTreeCursor* start(TSNode node) {
        if (live_) {
            ts_tree_cursor_reset(&cursor_, node);
        } else {
            cursor_ = ts_tree_cursor_new(node);
            live_ = true;
        }
        return &cursor_;
    }
    // The cursor where the last walk left it (after a start).
    TSTreeCursor* current() { return &cursor_; }

private:
    TSTreeCursor cursor_{};
    bool live_ = false;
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

// A list of callee names the context keeps: `size` names from `begin`.
struct CallList {
    std::size_t begin = 0;
    std::size_t size = 0;
};

// What the detail rules read about one file: its text, its language and the
// tree around a definition. One context may serve every definition of one
// parse; what it keeps stays valid only for that tree and text.
class DetailContext {
public:
    DetailContext(std::string_view source, Language language)
        : source_(source), language_(language), types_(&node_types(language)) {}
    DetailContext(const DetailContext&) = delete;
    DetailContext& operator=(const DetailContext&) = delete;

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
    // The names of the path scopes around a surveyed node
    // (Surroundings::path_scope_names), and how many of the last of them
    // name modules or namespaces.
    std::optional<std::pair<std::span<const std::string_view>, std::size_t>> surveyed_path_scope_names(
        TSNode node) const {
        const Surroundings::Entry* entry = surveyed(node);
        if (entry == nullptr) return std::nullopt;
        return std::pair{surroundings_->path_scope_names(*entry), std::size_t{entry->path_module_names}};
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

    // Calls `visit` with each direct child of `node` in order, named and
    // anonymous alike, until `visit` returns true; true when it stopped
    // early. The rules for one definition each look through its children
    // (for the body, the modifiers, the base types, the docstring): the
    // children of the node last asked about at each depth of nesting are
    // kept as far as a visit went, so those rules share one walk, which goes
    // no further than the furthest of them needed; lists and cursors keep
    // their memory from one definition to the next.
    template <class Visit>
    bool visit_children(TSNode node, Visit&& visit) const {
        if (ts_node_is_null(node)) return false;
        if (depth_ >= kKeptDepths) return details::visit_children(node, visit);
        ChildList& list = list_for(node);
        const DepthStep step(depth_);
        for (std::size_t i = 0; i < list.children.size() || list.gather_next(); ++i) {
            if (visit(list.children[i])) return true;
        }
        return false;
    }

    // The first direct child for which `accept` holds; a null node when none does.
    template <class Accept>
    TSNode first_child_where(TSNode node, Accept&& accept) const {
        TSNode found{};
        visit_children(node, [&](TSNode child) {
            if (!accept(child)) return false;
            found = child;
            return true;
        });
        return found;
    }

    // A cursor for a walk below one node (the call walk); reused from walk to walk.
    TSTreeCursor* walk_cursor(TSNode node) { return walk_cursor_.start(node); }
    // The path a call walk stands on (JavaScript and TypeScript), kept from walk to walk.
    AncestorPath& walk_path() { return walk_path_; }
    // A cursor for a walk through one macro invocation's tokens, which runs
    // inside the call walk; reused from macro to macro.
    TSTreeCursor* token_cursor(TSNode node) { return token_cursor_.start(node); }

    // The offset where the line holding byte `pos` begins (just after the
    // previous line feed, or 0).
    std::size_t line_start(std::size_t pos);

    // The callee names of a subtree, kept once gathered so that an enclosing
    // definition takes them over instead of walking that subtree again. The
    // names are views into the source or into names the context made; every
    // list is a run of one array, read through names_of.
    const CallList* known_calls(TSNode node, TSSymbol symbol) const;
    CallList remember_calls(TSNode node, const std::vector<CallEntry>& names);
    std::span<const CallEntry> names_of(CallList list) const {
        return {call_names_.data() + list.begin, list.size};
    }
    // A view of `name` kept as long as the context.
    std::string_view keep_name(std::string name);
    // The list a call walk gathers into, emptied by its user.
    CallNames& call_scratch() { return call_scratch_; }

    // JavaScript and TypeScript: by a function's name, the last name of the
    // object it is assigned to under that same name (`req.next = next;`
    // gives next → req), the first such assignment of the file; nothing
    // until the file is surveyed (qualifiers_of surveys it once).
    using MemberAssignments = std::unordered_map<std::string_view, std::string_view>;
    std::optional<MemberAssignments>& member_assignments() { return member_assignments_; }

private:
    static constexpr std::size_t kKeptDepths = 8;

    // Counts one level of nesting of visit_children for its scope.
    struct DepthStep {
        explicit DepthStep(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~DepthStep() { --depth_; }
        DepthStep(const DepthStep&) = delete;
        DepthStep& operator=(const DepthStep&) = delete;
        std::size_t& depth_;
    };

    // The children of the node last listed at one depth, gathered as far as
    // a visit asked for them.
    struct ChildList {
        TSNode node{};
        std::vector<TSNode> children;
        bool started = false;   // the cursor stands on the last child listed
        bool complete = false;  // every child is listed
        ReusableCursor cursor;

        // Lists the next child; false when there is none.
        bool gather_next();
    };

    // The list of the current depth, restarted on `node` when it holds another node's.
    ChildList& list_for(TSNode node) const;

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
    std::unordered_map<const void*, CallList> calls_by_node_;
    std::vector<CallEntry> call_names_;  // every kept list, one after another
    CallNames call_scratch_;
    std::vector<bool> calls_by_symbol_;  // whether a node of this grammar symbol has an entry
    std::deque<std::string> made_names_;  // names that are no run of the source
    // The child lists are a cache: filling them changes no answer.
    mutable std::array<ChildList, kKeptDepths> child_lists_;
    mutable std::size_t depth_ = 0;
    ReusableCursor walk_cursor_;
    ReusableCursor token_cursor_;
    AncestorPath walk_path_;
    std::optional<MemberAssignments> member_assignments_;
};

}  // namespace tarvelline::parser::details

/*
 * Collects, in text order, the properties of named object literals in a JavaScript or TypeScript
 * tree whose values are plain identifiers. named_properties walks the tree in preorder with a
 * cursor and keeps the chain of nodes from the root to the current one. At each object literal,
 * literal_name climbs that chain past parentheses and as or satisfies wrappers to find what holds
 * the literal, and take_properties reads its shorthand entries and key: identifier pairs.
 * member_path and top_level answer the two questions literal_name asks about the holder.
 */
#include "parser/named_properties.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <span>

namespace tarvelline::parser {
namespace {

// A null node never matches any type.
bool is(TSNode node, std::string_view type) { return !ts_node_is_null(node) && ts_node_type(node) == type; }

std::string_view text_of(TSNode node, std::string_view text) {
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    // Offsets outside the text give an empty view rather than an out-of-range substr.
    if (start > end || end > text.size()) return {};
    return text.substr(start, end - start);
}

TSNode field(TSNode node, const char* name) {
    return ts_node_child_by_field_name(node, name, static_cast<std::uint32_t>(std::strlen(name)));
}

// `a`, `a.b.c` as written of plain names; nothing for any other target.
std::optional<std::string> member_path(TSNode node, std::string_view text) {
    // `Vue.util` recurses into `Vue`, an identifier, and returns "Vue" + "." + "util". `a[0].b`
    // gives nothing, because the subscript is neither an identifier nor a member_expression.
    if (is(node, "identifier")) return std::string(text_of(node, text));
    if (!is(node, "member_expression")) return std::nullopt;
    const TSNode property = field(node, "property");
    if (!is(property, "property_identifier")) return std::nullopt;
    std::optional<std::string> path = member_path(field(node, "object"), text);
    if (!path) return std::nullopt;
    *path += '.';
    *path += text_of(property, text);
    return path;
}

// Whether a declaration stands at the top level of the file, exported or not.
bool top_level(std::span<const TSNode> above) {
    if (above.empty()) return false;
    if (is(above.back(), "program")) return true;
    // `export const o = {...}` puts an export_statement between program and the declaration, hence
    // the look two levels up.
    return is(above.back(), "export_statement") && above.size() >= 2 && is(above[above.size() - 2], "program");
}

// The name of the object literal at the end of `path` (the root first): the
// top-level variable it is the value of, or the member path it is assigned
// to; nothing for any other literal.
std::optional<std::string> literal_name(std::span<const TSNode> path, std::string_view text) {
    std::size_t at = path.size() - 1;
    TSNode value = path[at];
    // For `const o = ({a}) as T` the path ends declarator, as_expression,
    // parenthesized_expression, object. The loop climbs to as_expression, which is what the
    // declarator's value field holds.
    while (at > 0 && (is(path[at - 1], "parenthesized_expression") || is(path[at - 1], "as_expression") ||
                      is(path[at - 1], "satisfies_expression"))) {
        value = path[--at];
    }
    // A chain of nothing but wrappers up to the root leaves no holder.
    if (at == 0) return std::nullopt;
    const TSNode holder = path[at - 1];
    if (is(holder, "variable_declarator")) {
        // The literal must be the declarator's value, and the declarator must have a declaration
        // above it.
        if (at < 2 || !ts_node_eq(field(holder, "value"), value)) return std::nullopt;
        const TSNode declaration = path[at - 2];
        if (!is(declaration, "lexical_declaration") && !is(declaration, "variable_declaration")) return std::nullopt;
        // path.first(at - 2) is the chain above the declaration, whose last node must be program
        // or an export_statement directly under it.
        if (!top_level(path.first(at - 2))) return std::nullopt;
        const TSNode name = field(holder, "name");
        // A destructuring pattern is not an identifier and gives nothing.
        return is(name, "identifier") ? std::optional<std::string>(text_of(name, text)) : std::nullopt;
    }
    // `a = {...}` with a plain identifier on the left gives nothing: only a member path counts.
    if (is(holder, "assignment_expression") && ts_node_eq(field(holder, "right"), value)) {
        const TSNode target = field(holder, "left");
        return is(target, "member_expression") ? member_path(target, text) : std::nullopt;
    }
    return std::nullopt;
}

void take_properties(TSNode literal, const std::string& object, std::string_view text,
                     std::vector<model::NamedProperty>& out) {
    // Only direct named children are read. A nested literal is visited on its own by the walk, and
    // because its holder is a pair it gets no name, so its entries are not taken.
    const std::uint32_t count = ts_node_named_child_count(literal);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TSNode property = ts_node_named_child(literal, i);
        if (is(property, "shorthand_property_identifier")) {
            const std::string_view name = text_of(property, text);
            // `{foo}` gives key and value both "foo".
            out.push_back({object, std::string(name), std::string(name)});
        } else if (is(property, "pair")) {
            const TSNode key = field(property, "key");
            const TSNode value = field(property, "value");
            // `{a: b}` gives (object, "a", "b"); quoted or computed keys, and values like `b.c` or
            // calls, are skipped.
            if (is(key, "property_identifier") && is(value, "identifier")) {
                out.push_back({object, std::string(text_of(key, text)), std::string(text_of(value, text))});
            }
        }
    }
}

}  // namespace

std::vector<model::NamedProperty> named_properties(TSNode root, std::string_view text) {
    std::vector<model::NamedProperty> out;
    // A null root gives an empty list without creating a cursor.
    if (ts_node_is_null(root)) return out;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    std::vector<TSNode> path{root};
    for (;;) {
        const TSNode node = path.back();
        // The literal is handled before its children are entered, which keeps outer properties
        // ahead of inner ones in text order.
        if (is(node, "object")) {
            if (const std::optional<std::string> name = literal_name(path, text)) take_properties(node, *name, text, out);
        }
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            // The path keeps one node per cursor level: a step down pushes, a step sideways
            // replaces the last node and a step up pops.
            path.push_back(ts_tree_cursor_current_node(&cursor));
            continue;
        }
        bool moved = false;
        while (!moved) {
            if (ts_tree_cursor_goto_next_sibling(&cursor)) {
                path.back() = ts_tree_cursor_current_node(&cursor);
                moved = true;
            } else if (ts_tree_cursor_goto_parent(&cursor)) {
                path.pop_back();
            } else {
                // No sibling and no parent means the cursor is back at the root, so the walk is
                // over.
                break;
            }
        }
        if (!moved) break;
    }
    // The cursor is freed here on the walk's only exit.
    ts_tree_cursor_delete(&cursor);
    return out;
}

}  // namespace tarvelline::parser

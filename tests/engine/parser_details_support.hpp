#pragma once
// Shared helpers of the symbol-detail tests: parse a text and compare the
// detail fields of its definitions, or reach single nodes for the helpers.
#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "parser/grammars.hpp"
#include "parser/symbol_parser.hpp"

namespace tarvelline::parser::details_test {

using K = model::SymbolKind;
using V = model::Visibility;

// The fields a definition's details fill, with its kind and name to find it by.
struct Details {
    model::SymbolKind kind;
    std::string name;
    std::optional<std::string> signature;
    std::optional<std::string> docstring;
    std::optional<std::string> parent;
    model::Visibility visibility;
    std::vector<std::string> calls;
    std::optional<std::string> extends;
    std::vector<std::string> implements;

    bool operator==(const Details&) const = default;
};

inline std::ostream& print_optional(std::ostream& os, const std::optional<std::string>& value) {
    return value ? os << '"' << *value << '"' : os << "none";
}

inline std::ostream& print_list(std::ostream& os, const std::vector<std::string>& values) {
    os << '[';
    for (std::size_t i = 0; i < values.size(); ++i) os << (i ? ", " : "") << '"' << values[i] << '"';
    return os << ']';
}

inline std::ostream& operator<<(std::ostream& os, const Details& d) {
    os << "\n{" << model::symbol_kind_name(d.kind) << " \"" << d.name << "\" signature=";
    print_optional(os, d.signature) << " docstring=";
    print_optional(os, d.docstring) << " parent=";
    print_optional(os, d.parent) << " visibility=" << model::visibility_name(d.visibility) << " calls=";
    print_list(os, d.calls) << " extends=";
    print_optional(os, d.extends) << " implements=";
    return print_list(os, d.implements) << "}";
}

inline Details details_of(const model::Symbol& s) {
    return {s.kind, s.name, s.signature, s.docstring, s.parent, s.visibility, s.calls, s.extends, s.implements};
}

// The details of every definition of `text`, imports left out, in the parser's order.
inline std::vector<Details> definitions(std::string_view text, Language language) {
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text);
    std::vector<Details> out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        if (s.kind != model::SymbolKind::Import) out.push_back(details_of(s));
    }
    return out;
}

// The `nth` definition of `kind` named `name`; fails the test when there is none.
inline Details definition(std::string_view text, Language language, model::SymbolKind kind, std::string_view name,
                          std::size_t nth = 0) {
    for (const Details& d : definitions(text, language)) {
        if (d.kind == kind && d.name == name && nth-- == 0) return d;
    }
    ADD_FAILURE() << "no " << model::symbol_kind_name(kind) << " named " << name << " in:\n" << text;
    return Details{kind, std::string(name), {}, {}, {}, model::Visibility::Public, {}, {}, {}};
}

inline std::string read_details_fixture(const std::string& name) {
    std::ifstream in(std::string(TARVELLINE_SOURCE_DIR) + "/tests/engine/fixtures/parser_details/" + name,
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A parsed text whose nodes the tests hand to the helpers directly.
class ParsedTree {
public:
    ParsedTree(std::string text, Language language) : text_(std::move(text)) {
        parser_ = ts_parser_new();
        ts_parser_set_language(parser_, grammar_for(language));
        tree_ = ts_parser_parse_string(parser_, nullptr, text_.data(), static_cast<std::uint32_t>(text_.size()));
    }
    ~ParsedTree() {
        ts_tree_delete(tree_);
        ts_parser_delete(parser_);
    }
    ParsedTree(const ParsedTree&) = delete;
    ParsedTree& operator=(const ParsedTree&) = delete;

    const std::string& text() const { return text_; }
    TSNode root() const { return ts_tree_root_node(tree_); }

    // Every node in pre-order, named and anonymous alike.
    std::vector<TSNode> nodes() const {
        std::vector<TSNode> out;
        TSTreeCursor cursor = ts_tree_cursor_new(root());
        for (;;) {
            out.push_back(ts_tree_cursor_current_node(&cursor));
            if (ts_tree_cursor_goto_first_child(&cursor)) continue;
            bool more = false;
            while (!(more = ts_tree_cursor_goto_next_sibling(&cursor))) {
                if (!ts_tree_cursor_goto_parent(&cursor)) break;
            }
            if (!more) break;
        }
        ts_tree_cursor_delete(&cursor);
        return out;
    }

    // The `nth` node of type `type` in pre-order; a null node when there is none.
    TSNode find(std::string_view type, std::size_t nth = 0) const {
        for (TSNode node : nodes()) {
            if (type == ts_node_type(node) && nth-- == 0) return node;
        }
        return TSNode{};
    }

private:
    std::string text_;
    TSParser* parser_ = nullptr;
    TSTree* tree_ = nullptr;
};

}  // namespace tarvelline::parser::details_test

// Driver for bench/pack_lines.py: the whole-line comments of files by
// their tree-sitter parse, the independent truth that the balanced level's
// own comment rules are checked against.
//
//   comment_lines <list>
//
// <list> holds one "<path>\t<language name>" a line, the language name as the
// walk gives it. For each file whose language has a grammar, prints
//   <path>\t<error>\t<lines>
// where <error> is 1 when the parse holds an error node and <lines> lists, as
// "a-b" ranges joined with ",", the 1-based lines whose bytes other than
// white space all lie inside nodes whose type names a comment. Files without
// a grammar, or that cannot be read, print nothing.
#include <tree_sitter/api.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/grammars.hpp"
#include "parser/language.hpp"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Marks the bytes of every comment node, walking the tree with a cursor (no
// recursion, so deep trees cannot overflow the stack).
void mark_comments(TSNode root, std::vector<char>& in_comment) {
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        const std::string_view type = ts_node_type(node);
        const bool comment = type.find("comment") != std::string_view::npos;
        if (comment) {
            for (std::uint32_t b = ts_node_start_byte(node); b < ts_node_end_byte(node) && b < in_comment.size(); ++b)
                in_comment[b] = 1;
        }
        if (!comment && ts_tree_cursor_goto_first_child(&cursor)) continue;
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                ts_tree_cursor_delete(&cursor);
                return;
            }
        }
    }
}

std::string comment_line_ranges(const std::string& text, const std::vector<char>& in_comment) {
    std::string out;
    std::size_t line = 1, run_start = 0, run_end = 0;
    auto flush = [&] {
        if (run_start == 0) return;
        if (!out.empty()) out.push_back(',');
        out += std::to_string(run_start) + "-" + std::to_string(run_end);
        run_start = 0;
    };
    for (std::size_t start = 0; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool any = false, all = true;
        for (std::size_t b = start; b < end; ++b) {
            if (is_space(text[b])) continue;
            any = true;
            if (!in_comment[b]) all = false;
        }
        if (any && all) {
            if (run_start == 0) run_start = line;
            run_end = line;
        } else {
            flush();
        }
        start = end + 1;
    }
    flush();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: comment_lines <list of path<TAB>language>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    TSParser* parser = ts_parser_new();
    std::string entry;
    while (std::getline(list, entry)) {
        const std::size_t tab = entry.rfind('\t');
        if (tab == std::string::npos) continue;
        const std::string path = entry.substr(0, tab);
        const auto language = tarvelline::parser::language_from_name(entry.substr(tab + 1));
        if (!language) continue;
        const TSLanguage* grammar = tarvelline::parser::grammar_for(language.value());
        if (grammar == nullptr || !ts_parser_set_language(parser, grammar)) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
        if (tree == nullptr) continue;
        const TSNode root = ts_tree_root_node(tree);
        std::vector<char> in_comment(text.size(), 0);
        mark_comments(root, in_comment);
        std::cout << path << '\t' << (ts_node_has_error(root) ? 1 : 0) << '\t' << comment_line_ranges(text, in_comment)
                  << '\n';
        ts_tree_delete(tree);
    }
    ts_parser_delete(parser);
    return 0;
}

// Comment scanners of the configuration formats whose comments are "#"
// lines: YAML and TOML.
#include <optional>
#include <string>

#include "compression/comment_scanner.hpp"

namespace tarvelline::compression::comments {
namespace {

class TomlScanner final : public CommentScanner {
    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (c == '#') {
            line_comment(r, false);
        } else if (c == '"' || c == '\'') {
            // Basic strings ("...") have escapes, literal ones ('...') none.
            open_single_or_triple(r, c == '"', false);
        } else {
            r.take();
        }
    }
};

std::size_t indentation(std::string_view line) {
    const std::size_t n = line.find_first_not_of(' ');
    return n == std::string_view::npos ? line.size() : n;
}

// YAML: a '#' after white space (or first on its line) starts a comment, but
// not inside a quoted scalar, which may span lines, and not inside a block
// scalar ("|" or ">"), whose lines run on while they are indented deeper than
// the line that opened it. A quote opens a quoted scalar only where a node
// begins; elsewhere (don't) it is a letter of a plain scalar.
class YamlScanner final : public CommentScanner {
    bool read_whole_line(LineReader& r) override {
        if (in_code()) node_may_start_ = true;
        if (!block_parent_indent_) return false;
        const std::string_view line = r.line();
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            r.skip_to_end();
            return true;  // a blank line belongs to the block
        }
        if (indentation(line) > *block_parent_indent_) {
            r.take(line.size());
            return true;
        }
        block_parent_indent_.reset();
        return false;
    }

    void end_line(std::string_view line) override {
        if (block_header_) block_parent_indent_ = indentation(line);
        block_header_ = false;
    }

    void read_code(LineReader& r) override {
        const char c = r.peek();
        const char next = r.peek(1);
        const bool next_ends = next == '\0' || next == ' ' || next == '\t';
        if (is_blank(c)) {
            r.take();
        } else if (c == '#' && (r.at() == 0 || is_blank(r.previous()))) {
            line_comment(r, false);
        } else if (flow_depth_ > 0 && (c == ',' || c == '[' || c == '{')) {
            if (c != ',') ++flow_depth_;
            r.take();
            node_may_start_ = true;
        } else if (flow_depth_ > 0 && (c == ']' || c == '}')) {
            --flow_depth_;
            r.take();
            node_may_start_ = false;
        } else if (c == ':' && (next_ends || (flow_depth_ > 0 && next != '\0' &&
                                              std::string_view(",[]{}").find(next) != std::string_view::npos))) {
            r.take();
            node_may_start_ = true;
        } else if (node_may_start_) {
            read_node_start(r, c, next_ends);
        } else {
            r.take();
        }
    }

    void read_node_start(LineReader& r, char c, bool next_ends) {
        if (c == '\'') {
            Quote q = quote_of("'", false, true);
            q.doubled = true;  // '' is a quote
            open_quote(r, std::move(q), 1);
        } else if (c == '"') {
            open_quote(r, quote_of("\"", true, true), 1);
        } else if ((c == '|' || c == '>') && opens_block_scalar(r.rest().substr(1))) {
            r.take();
            block_header_ = true;
        } else if ((c == '-' || c == '?') && next_ends) {
            r.take();  // a sequence entry or a complex key: a node follows
            return;
        } else if (c == '-' && r.at() == 0 && r.looking_at("---") && (r.peek(3) == '\0' || is_blank(r.peek(3)))) {
            r.take(3);  // a document start: a node may follow on its line
            return;
        } else if (c == '&' || c == '!') {
            while (!r.done() && !is_blank(r.peek())) r.take();  // an anchor or a tag before the node
            return;
        } else if (c == '[' || c == '{') {
            ++flow_depth_;
            r.take();
            return;
        } else {
            r.take();  // a plain scalar
        }
        node_may_start_ = false;
    }

    // After '|' or '>': indicators (digits, '+', '-'), then nothing but white
    // space or a comment.
    static bool opens_block_scalar(std::string_view after) {
        const std::size_t end = after.find_first_not_of("0123456789+-");
        after.remove_prefix(end == std::string_view::npos ? after.size() : end);
        const std::size_t text = after.find_first_not_of(" \t");
        if (text == std::string_view::npos) return true;
        return after[text] == '#' && text > 0;
    }

    bool node_may_start_ = true;
    int flow_depth_ = 0;
    bool block_header_ = false;
    std::optional<std::size_t> block_parent_indent_;
};

}  // namespace

std::unique_ptr<CommentScanner> make_config_scanner(CommentDialect dialect) {
    if (dialect == CommentDialect::Yaml) return std::make_unique<YamlScanner>();
    return std::make_unique<TomlScanner>();
}

}  // namespace tarvelline::compression::comments

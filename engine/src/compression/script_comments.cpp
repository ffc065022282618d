// Comment scanners of the scripting languages whose comments are "#" lines:
// Python, the POSIX shells, Ruby, R and Elixir.
#include <array>
#include <deque>
#include <string>

#include "compression/comment_scanner.hpp"

namespace tarvelline::compression::comments {
namespace {

using D = CommentDialect;

Quote interpolated(std::string close) {
    Quote q = quote_of(std::move(close), true, true);
    q.hole = "#{";
    return q;
}

// The closing bracket of an opening one, or the byte itself.
char closer_of(char open) {
    switch (open) {
        case '(': return ')';
        case '[': return ']';
        case '{': return '}';
        case '<': return '>';
        default: return open;
    }
}

void take_word(LineReader& r) {
    while (!r.done() && is_word(r.peek())) r.take();
}

// Here-documents: the lines after the one that announces them are their
// bodies, up to a line that holds the terminating word.
class HereDocs {
public:
    void announce(std::string word, bool indented) { announced_.push_back(Body{std::move(word), indented}); }

    // Reads the line when it belongs to a body; true if it did.
    bool read_body_line(LineReader& r, std::string_view indent_chars) {
        if (bodies_.empty()) return false;
        std::string_view line = r.line();
        if (bodies_.front().indented) {
            const std::size_t first = line.find_first_not_of(indent_chars);
            line.remove_prefix(first == std::string_view::npos ? line.size() : first);
        }
        if (line == bodies_.front().word) bodies_.pop_front();
        r.take(r.line().size());
        return true;
    }

    // The bodies announced on a line begin on the next one.
    void end_line() {
        for (auto& b : announced_) bodies_.push_back(std::move(b));
        announced_.clear();
    }

private:
    struct Body {
        std::string word;
        bool indented;  // the terminator may stand after white space
    };
    std::vector<Body> announced_;
    std::deque<Body> bodies_;
};

// Reads a here-document word after its operator: quoted parts lose their
// quotes, a backslash keeps the byte after it. Stops at white space or at an
// operator byte.
std::string read_heredoc_word(LineReader& r, std::string_view stops) {
    std::string word;
    while (!r.done() && !is_blank(r.peek()) && stops.find(r.peek()) == std::string_view::npos) {
        const char c = r.peek();
        if (c == '\'' || c == '"' || c == '`') {
            r.take();
            while (!r.done() && r.peek() != c) {
                word.push_back(r.peek());
                r.take();
            }
            r.take();
        } else if (c == '\\') {
            r.take();
            if (!r.done()) word.push_back(r.peek());
            r.take();
        } else {
            word.push_back(c);
            r.take();
        }
    }
    return word;
}

class PythonScanner final : public CommentScanner {
public:
    PythonScanner() { backslash_joins_lines_ = true; }

private:
    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (c == '#') {
            line_comment(r, false);
        } else if (c == '\'' || c == '"') {
            open_single_or_triple(r, true, true);
        } else {
            // Up to the next byte that matters, in one go.
            const std::string_view rest = r.rest();
            std::size_t n = 1;
            while (n < rest.size() && rest[n] != '#' && rest[n] != '\'' && rest[n] != '"') ++n;
            r.take(n);
        }
    }
};

class ShellScanner final : public CommentScanner {
public:
    ShellScanner() { backslash_joins_lines_ = true; }

private:
    bool read_whole_line(LineReader& r) override {
        arithmetic_from_ = r.line().find("((");
        return heredocs_.read_body_line(r, "\t");
    }
    void end_line(std::string_view) override { heredocs_.end_line(); }

    void read_code(LineReader& r) override {
        const char c = r.peek();
        const char before = r.previous();
        if (c == '\\') {
            r.take(2);
        } else if (c == '#' && (before == '\0' || is_blank(before) ||
                                std::string_view(";&|()").find(before) != std::string_view::npos)) {
            line_comment(r, false);  // '#' starts a comment only at the start of a word
        } else if (c == '\'') {
            open_quote(r, quote_of("'", before == '$', true), 1);  // $'...' has escapes
        } else if (c == '"' || c == '`') {
            Quote q = quote_of(std::string(1, c), true, true);
            if (c == '"') q.hole = "$(";  // a command inside: its quotes are its own
            open_quote(r, std::move(q), 1);
        } else if (r.looking_at("<<<")) {
            r.take(3);
        } else if (r.looking_at("<<") && r.at() < arithmetic_from_) {
            // Not after "((" (arithmetic, where "<<" shifts).
            r.take(2);
            const bool indented = r.peek() == '-';
            if (indented) r.take();
            while (!r.done() && is_blank(r.peek())) r.take();
            std::string word = read_heredoc_word(r, ";&|<>()");
            if (!word.empty()) heredocs_.announce(std::move(word), indented);
        } else {
            r.take();
        }
    }

    HereDocs heredocs_;
    std::size_t arithmetic_from_ = std::string_view::npos;  // where "((" first stands on the line
};

// Words after which a '/' or a '%' in Ruby starts a literal.
constexpr std::array<std::string_view, 12> kRubyLiteralKeywords = {
    "if", "unless", "when", "and", "or", "not", "return", "while", "until", "elsif", "then", "in"};

class RubyScanner final : public CommentScanner {
public:
    RubyScanner() { backslash_joins_lines_ = true; }

private:
    bool read_whole_line(LineReader& r) override {
        const std::string_view line = r.line();
        if (in_doc_block_) {
            // =begin ... =end, both lines included, is a comment.
            if (line.starts_with("=end") && (line.size() == 4 || is_blank(line[4]))) in_doc_block_ = false;
            r.skip_to_end();
            return true;
        }
        if (in_data_) {
            r.take(line.size());
            return true;
        }
        if (heredocs_.read_body_line(r, " \t")) return true;
        last_ = '\0';  // a new line starts a new statement, mostly
        if (!in_code() || in_hole()) return false;
        if (line.starts_with("=begin") && (line.size() == 6 || is_blank(line[6]))) {
            in_doc_block_ = true;
            r.skip_to_end();
            return true;
        }
        if (line == "__END__") {
            in_data_ = true;  // what follows is data, not code
            r.take(line.size());
            return true;
        }
        return false;
    }

    void end_line(std::string_view) override { heredocs_.end_line(); }

    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (is_blank(c)) {
            r.take();
            return;
        }
        if (c == '#') {
            line_comment(r, false);
            return;
        }
        if (read_literal(r)) {
            last_ = '"';
        } else if (is_digit(c) || is_word(c)) {
            const std::size_t start = r.at();
            take_word(r);
            last_word_.assign(r.line().substr(start, r.at() - start));
            last_ = 'a';
        } else {
            r.take();
            last_ = c;
        }
    }

    // A string, symbol, regular expression, character or here-document that
    // starts here, read up to its opener (or whole); false when none does.
    bool read_literal(LineReader& r) {
        const char c = r.peek();
        const bool operand = operand_expected(r);
        if (c == '"' || c == '`') {
            open_quote(r, interpolated(std::string(1, c)), 1);
        } else if (c == '\'') {
            open_quote(r, quote_of("'", true, true), 1);
        } else if (c == '$' && !is_word(r.peek(1)) && r.peek(1) != '{' && r.peek(1) != '\0') {
            r.take(2);  // $' $" $; ... are global variables
        } else if (c == '/' && operand) {
            open_quote(r, interpolated("/"), 1);
        } else {
            return (c == '?' && !is_word(r.previous()) && read_character(r)) ||
                   (c == '%' && operand && read_percent_literal(r)) || (c == '<' && read_heredoc(r));
        }
        return true;
    }

    // ?a is the one-character string "a" (and ?# is "#").
    static bool read_character(LineReader& r) {
        const char next = r.peek(1);
        if (next == '\0' || is_blank(next)) return false;
        if (next == '\\') {
            r.take(3);
            return true;
        }
        const std::size_t size = r.char_size(1);
        if (is_word(r.peek(1 + size))) return false;
        r.take(1 + size);
        return true;
    }

    // %w[...], %q(...), %(...) and the like; brackets nest inside them.
    bool read_percent_literal(LineReader& r) {
        std::size_t n = 1;
        char kind = 'Q';
        if (std::string_view("qQwWiIrsx").find(r.peek(1)) != std::string_view::npos && r.peek(1) != '\0') {
            kind = r.peek(1);
            n = 2;
        }
        const char open = r.peek(n);
        if (open == '\0' || is_blank(open) || is_word(open) || open == '=') return false;
        Quote q = quote_of(std::string(1, closer_of(open)), true, true);
        if (closer_of(open) != open) q.nest_open = open;
        if (std::string_view("QWIrx").find(kind) != std::string_view::npos) q.hole = "#{";
        open_quote(r, std::move(q), n + 1);
        return true;
    }

    // <<~WORD, <<-WORD, <<WORD (an upper-case or quoted word), each read
    // from the next line on.
    bool read_heredoc(LineReader& r) {
        if (!r.looking_at("<<")) return false;
        const char flag = r.peek(2);
        const bool indented = flag == '~' || flag == '-';
        const std::size_t word_at = indented ? 3 : 2;
        const char first = r.peek(word_at);
        const bool quoted = first == '\'' || first == '"' || first == '`';
        // Without "~" or "-", only an upper-case word: "a <<b" appends.
        const bool starts_word = first == '_' || (indented ? is_ascii_alpha(first) : first >= 'A' && first <= 'Z');
        if (!quoted && !starts_word) return false;
        r.take(word_at);
        std::string word;
        if (quoted) {
            word = read_heredoc_word(r, "");
        } else {
            const std::size_t start = r.at();
            take_word(r);
            word.assign(r.line().substr(start, r.at() - start));
        }
        heredocs_.announce(std::move(word), indented);
        return true;
    }

    bool operand_expected(const LineReader& r) const {
        if (last_ == '\0') return true;
        if (last_ == 'a') {
            for (std::string_view k : kRubyLiteralKeywords)
                if (k == last_word_) return true;
            // `puts /x/`: a word, a space, and no space after.
            return is_blank(r.previous()) && !is_blank(r.peek(1)) && r.peek(1) != '\0' && r.peek(1) != '=';
        }
        return std::string_view("(,=[!&|?{;~+-*%<>:^").find(last_) != std::string_view::npos;
    }

    HereDocs heredocs_;
    bool in_doc_block_ = false;
    bool in_data_ = false;
    char last_ = '\0';
    std::string last_word_;
};

class RScanner final : public CommentScanner {
    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (c == '#') {
            line_comment(r, false);
        } else if (c == '"' || c == '\'' || c == '`') {
            open_quote(r, quote_of(std::string(1, c), true, true), 1);
        } else if ((c == 'r' || c == 'R') && !is_word(r.previous()) && (r.peek(1) == '"' || r.peek(1) == '\'')) {
            // r"(...)", r"[...]", r"{...}", with dashes between quote and bracket.
            std::size_t n = 2;
            while (r.peek(n) == '-') ++n;
            const char open = r.peek(n);
            if (open == '(' || open == '[' || open == '{') {
                std::string close(1, closer_of(open));
                close.append(n - 2, '-').push_back(r.peek(1));
                open_quote(r, quote_of(std::move(close), false, true), n + 1);
            } else {
                r.take();
            }
        } else if (is_word(c)) {
            take_word(r);
        } else if (c == '%') {
            // %in%, %>%: an operator between percent signs.
            const std::size_t end = r.rest().find('%', 1);
            r.take(end == std::string_view::npos ? 1 : end + 1);
        } else {
            r.take();
        }
    }
};

class ElixirScanner final : public CommentScanner {
    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (c == '#') {
            line_comment(r, false);
        } else if (c == '"' || c == '\'') {
            const std::string triple(3, c);
            open_quote(r, interpolated(r.looking_at(triple) ? triple : std::string(1, c)),
                       r.looking_at(triple) ? 3 : 1);
        } else if (c == '?' && !is_word(r.previous()) && r.peek(1) != '\0') {
            // ?a is the code point of a, ?# that of #.
            r.take(r.peek(1) == '\\' ? 3 : 1 + r.char_size(1));
        } else if (c == '~' && is_ascii_alpha(r.peek(1))) {
            read_sigil(r);
        } else if (is_word(c)) {
            take_word(r);
        } else {
            r.take();
        }
    }

    // ~r/.../, ~s(...), ~S"""...""": a lower-case sigil interpolates, an
    // upper-case one (letters and digits) does not.
    void read_sigil(LineReader& r) {
        std::size_t n = 2;
        const bool upper = r.peek(1) >= 'A' && r.peek(1) <= 'Z';
        if (upper)
            while ((r.peek(n) >= 'A' && r.peek(n) <= 'Z') || is_digit(r.peek(n))) ++n;
        const char open = r.peek(n);
        Quote q;
        std::size_t opener = n + 1;
        if ((open == '"' || open == '\'') && r.peek(n + 1) == open && r.peek(n + 2) == open) {
            q = quote_of(std::string(3, open), true, true);
            opener = n + 3;
        } else if (open != '\0' && std::string_view("/|\"'([{<").find(open) != std::string_view::npos) {
            q = quote_of(std::string(1, closer_of(open)), true, true);
        } else {
            r.take(n);
            return;
        }
        if (!upper) q.hole = "#{";
        open_quote(r, std::move(q), opener);
    }
};

}  // namespace

std::unique_ptr<CommentScanner> make_script_scanner(CommentDialect dialect) {
    switch (dialect) {
        case D::Shell: return std::make_unique<ShellScanner>();
        case D::Ruby: return std::make_unique<RubyScanner>();
        case D::R: return std::make_unique<RScanner>();
        case D::Elixir: return std::make_unique<ElixirScanner>();
        default: return std::make_unique<PythonScanner>();
    }
}

}  // namespace tarvelline::compression::comments

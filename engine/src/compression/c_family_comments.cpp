// Comment scanners of the languages with "//" line comments and "/* */"
// block comments, and of CSS, which has only the blocks.
#include <algorithm>
#include <array>
#include <string>

#include "compression/comment_scanner.hpp"

namespace tarvelline::compression::comments {
namespace {

using D = CommentDialect;

bool nests_blocks(D d) { return d == D::Rust || d == D::Kotlin || d == D::Swift || d == D::Scala; }

Quote plain_quote(char c, bool multi_line, bool splices) {
    Quote q = quote_of(std::string(1, c), true, multi_line);
    q.splices = splices;
    return q;
}

// `head` then `tail`; built by appending, which some compilers see through
// better than operator+ on temporaries.
std::string joined(std::string_view head, std::string_view tail) {
    std::string s;
    s.reserve(head.size() + tail.size());
    s.append(head).append(tail);
    return s;
}

Quote raw_quote(std::string close, bool multi_line) { return quote_of(std::move(close), false, multi_line); }

// Words after which a '/' in JavaScript starts a regular expression.
constexpr std::array<std::string_view, 14> kRegexKeywords = {
    "return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw", "case", "do", "else",
    "yield", "await"};

bool is_regex_keyword(std::string_view word) {
    return std::find(kRegexKeywords.begin(), kRegexKeywords.end(), word) != kRegexKeywords.end();
}

class CFamilyScanner final : public CommentScanner {
public:
    explicit CFamilyScanner(D dialect) : d_(dialect) { backslash_joins_lines_ = dialect == D::CFamily; }

private:
    void read_code(LineReader& r) override {
        const char c = r.peek();
        if (is_blank(c)) {
            std::size_t n = 1;
            while (is_blank(r.peek(n))) ++n;
            r.take(n);
            return;
        }
        if (c == '/' && r.peek(1) == '/' && d_ != D::Css) {
            // Only C and C++ splice lines before comments are seen.
            line_comment(r, d_ == D::CFamily);
            return;
        }
        if (c == '/' && r.peek(1) == '*') {
            open_block(r, "/*", "*/", nests_blocks(d_));
            return;
        }
        if (read_string(r)) {
            last_ = '"';
            return;
        }
        if (is_digit(c)) {
            read_number(r);
            return;
        }
        if (is_word(c) || (c == '$' && d_ == D::JavaScript)) {
            read_word(r);
            return;
        }
        if (c == '/' && d_ == D::JavaScript && regex_may_start() && r.at() < regex_unclosed_from_ && read_regex(r)) {
            last_ = '"';
            return;
        }
        r.take();
        last_ = c;
    }

    // A string, character or raw literal that starts here, read up to its
    // opener (or whole); false when none does.
    bool read_string(LineReader& r) {
        const char c = r.peek();
        if (c == '"') return read_double_quote(r, 0);
        if (c == '\'') return read_single_quote(r);
        if (c == '`') {
            if (d_ == D::JavaScript) {
                Quote q = plain_quote('`', true, false);
                q.hole = "${";
                open_quote(r, std::move(q), 1);
            } else if (d_ == D::Go) {
                open_quote(r, raw_quote("`", true), 1);
            } else if (d_ == D::Kotlin || d_ == D::Scala || d_ == D::Swift) {
                open_quote(r, raw_quote("`", false), 1);  // a quoted name
            } else {
                return false;
            }
            return true;
        }
        if (c == '@' && d_ == D::CSharp) {
            if (r.peek(1) == '"') return open_verbatim(r, 1);
            if (r.peek(1) == '$') {
                std::size_t n = 1;
                while (r.peek(n) == '$') ++n;
                if (r.peek(n) == '"') return open_verbatim(r, n);
            }
            return false;
        }
        if (c == '$' && d_ == D::CSharp) {
            std::size_t n = 0;
            while (r.peek(n) == '$') ++n;
            if (r.peek(n) == '@' && r.peek(n + 1) == '"') return open_verbatim(r, n + 1);
            if (r.peek(n) == '"') return read_double_quote(r, n);
            r.take(n);  // all of them, so that a long run is counted once
            return true;
        }
        if (c == '#' && d_ == D::Swift) {
            std::size_t hashes = 0;
            while (r.peek(hashes) == '#') ++hashes;
            if (r.peek(hashes) != '"') {
                r.take(hashes);
                return true;
            }
            const std::string tail(hashes, '#');
            if (r.peek(hashes + 1) == '"' && r.peek(hashes + 2) == '"')
                open_quote(r, raw_quote(joined("\"\"\"", tail), true), hashes + 3);
            else
                open_quote(r, raw_quote(joined("\"", tail), false), hashes + 1);
            return true;
        }
        return false;
    }

    // A '"' after `prefix` bytes (C#'s '$' signs).
    bool read_double_quote(LineReader& r, std::size_t prefix) {
        // Only C#'s raw strings need the whole run of quotes (it opens them and
        // is taken with them); every other dialect asks for three at most, so a
        // line of quotes is not counted again at each one.
        const std::size_t wanted = d_ == D::CSharp ? std::string_view::npos : 3;
        std::size_t quotes = 0;
        while (quotes < wanted && r.peek(prefix + quotes) == '"') ++quotes;
        switch (d_) {
            case D::CSharp:
                if (quotes >= 3) {
                    open_quote(r, raw_quote(std::string(quotes, '"'), true), prefix + quotes);
                    return true;
                }
                break;
            case D::Java:
            case D::Swift:
                if (quotes >= 3) {
                    Quote q = plain_quote('"', true, false);
                    q.close = "\"\"\"";
                    open_quote(r, std::move(q), prefix + 3);
                    return true;
                }
                break;
            case D::Kotlin:
            case D::Scala:
                if (quotes >= 3) {
                    open_quote(r, raw_quote("\"\"\"", true), prefix + 3);
                    return true;
                }
                break;
            case D::Rust:
                open_quote(r, plain_quote('"', true, false), prefix + 1);
                return true;
            default: break;
        }
        const bool splices = d_ == D::CFamily || d_ == D::JavaScript || d_ == D::Css || d_ == D::Scss;
        open_quote(r, plain_quote('"', false, splices), prefix + 1);
        return true;
    }

    bool read_single_quote(LineReader& r) {
        switch (d_) {
            case D::Swift: return false;  // not a quote in Swift
            case D::Rust:
            case D::Scala: {
                // 'a' and '\n' are characters; 'a alone is a lifetime, a
                // label or a symbol.
                if (r.peek(1) != '\\') {
                    const std::size_t size = r.char_size(1);
                    if (r.peek(1) == '\0' || r.peek(1 + size) != '\'') {
                        r.take();
                        last_ = 'a';
                        return true;
                    }
                }
                open_quote(r, plain_quote('\'', false, false), 1);
                return true;
            }
            default: {
                const bool splices = d_ == D::CFamily || d_ == D::JavaScript || d_ == D::Css || d_ == D::Scss;
                open_quote(r, plain_quote('\'', false, splices), 1);
                return true;
            }
        }
    }

    // C# @"...": no escapes, "" stands for a quote, and it may span lines.
    bool open_verbatim(LineReader& r, std::size_t quote_at) {
        Quote q = raw_quote("\"", true);
        q.doubled = true;
        open_quote(r, std::move(q), quote_at + 1);
        return true;
    }

    void read_number(LineReader& r) {
        r.take();
        while (!r.done()) {
            const char c = r.peek();
            // C and C++ separate digits with quotes: 1'000'000.
            const bool separator = c == '\'' && d_ == D::CFamily && is_word(r.peek(1));
            if (!is_word(c) && c != '.' && !separator) break;
            r.take();
        }
        last_ = '0';
    }

    void read_word(LineReader& r) {
        const std::size_t start = r.at();
        while (!r.done() && (is_word(r.peek()) || (r.peek() == '$' && d_ == D::JavaScript))) r.take();
        const std::string_view word = r.line().substr(start, r.at() - start);
        last_ = d_ == D::JavaScript && is_regex_keyword(word) ? 'k' : 'a';
        if (d_ == D::CFamily && r.peek() == '"' &&
            (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R")) {
            read_cpp_raw_string(r);
        } else if (d_ == D::Rust && (word == "r" || word == "br" || word == "cr")) {
            std::size_t hashes = 0;
            while (r.peek(hashes) == '#') ++hashes;
            if (r.peek(hashes) == '"') {
                open_quote(r, raw_quote(joined("\"", std::string(hashes, '#')), true), hashes + 1);
                last_ = '"';
            }
        }
    }

    // R"delimiter( ... )delimiter": at most 16 delimiter bytes, none of them
    // a space, a parenthesis or a backslash; otherwise an ordinary string.
    void read_cpp_raw_string(LineReader& r) {
        std::size_t n = 1;
        while (n <= 17 && r.peek(n) != '(' && r.peek(n) != '\0' && r.peek(n) != ' ' && r.peek(n) != ')' &&
               r.peek(n) != '\\' && r.peek(n) != '"')
            ++n;
        if (n > 17 || r.peek(n) != '(') return;  // the '"' is read as a plain string next
        std::string close = joined(")", r.rest().substr(1, n - 1));
        close.push_back('"');
        open_quote(r, raw_quote(std::move(close), true), n + 1);
        last_ = '"';
    }

    // After an operator, an opening bracket, a keyword or nothing at all, a
    // '/' begins a regular expression; after a value it divides.
    bool regex_may_start() const {
        if (last_ == '\0' || last_ == 'k') return true;
        if (last_ == 'a') return false;
        return std::string_view("(,=:[!&|?{};+-*%<>~^").find(last_) != std::string_view::npos;
    }

    // A regular expression closed on this line: '/' outside a class, after
    // the body, then the flags. False (nothing read) when the line has none;
    // then no later '/' of the line is tried either, so that a line of
    // unclosed ones costs one pass, not one pass each.
    bool read_regex(LineReader& r) {
        const std::string_view rest = r.rest();
        bool in_class = false;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const char c = rest[i];
            if (c == '\\') {
                ++i;
            } else if (c == '[') {
                in_class = true;
            } else if (c == ']') {
                in_class = false;
            } else if (c == '/' && !in_class) {
                r.take(i + 1);
                while (!r.done() && is_word(r.peek())) r.take();
                return true;
            }
        }
        regex_unclosed_from_ = r.at();
        return false;
    }

    void end_line(std::string_view) override { regex_unclosed_from_ = std::string_view::npos; }

    D d_;
    // The last token in code: 'k' a word after which a regular expression may
    // start, 'a' any other word, '0' a number, '"' a literal, else the byte.
    char last_ = '\0';
    std::size_t regex_unclosed_from_ = std::string_view::npos;  // on this line
};

}  // namespace

std::unique_ptr<CommentScanner> make_c_family_scanner(CommentDialect dialect) {
    return std::make_unique<CFamilyScanner>(dialect);
}

}  // namespace tarvelline::compression::comments

/*
 * Reads JSON by moving pos_ forward over text_. peek skips white space, the parse_*_at helpers
 * consume one string, number or literal, and the typed readers build on them; skip_value passes
 * over any value without recursion. Every failure goes through fail_at, which keeps only the first
 * error with a 1-based line and column and returns false. Once error_ is set, the readers return
 * nothing, so a caller can read several fields and check once, then call expect_end.
 */
#include "json/cursor.hpp"

#include <vector>

#include "text/utf8.hpp"

namespace tarvelline::json {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A result of -1 marks a non-hex character, which read_hex4 reports as an invalid escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool Cursor::fail_at(std::string_view description, std::size_t at) {
    // The first error is kept so that later failures while unwinding cannot move its position.
    if (error_) return false;
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error_ = JsonError{std::string(description) + " at line " + std::to_string(line) + " column " +
                       std::to_string(at - line_start + 1)};
    return false;
}

bool Cursor::fail(std::string_view description) { return fail_at(description, pos_); }

void Cursor::skip_white_space() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        ++pos_;
    }
}

char Cursor::peek() {
    skip_white_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool Cursor::eat(char c) {
    // peek returns '\0' at the end of the text, so the pos_ check keeps eat('\0') from succeeding
    // there.
    if (error_ || peek() != c || pos_ >= text_.size()) return false;
    ++pos_;
    return true;
}

// Called with pos_ on the opening quote. Plain runs are appended in one piece by flush when an
// escape or the closing quote is reached; with a null out the string is only checked.
bool Cursor::parse_string_at(std::string* out) {
    ++pos_;  // the opening quotation mark
    std::size_t run = pos_;
    const auto flush = [&] {
        if (out) out->append(text_.substr(run, pos_ - run));
    };
    while (true) {
        if (pos_ >= text_.size()) return fail("EOF while parsing a string");
        const char c = text_[pos_];
        if (c == '"') {
            flush();
            ++pos_;
            return true;
        }
        // Raw bytes below 0x20 are rejected, while bytes 0x80 and up pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
            return fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            ++pos_;
            continue;
        }
        flush();
        ++pos_;
        if (pos_ >= text_.size()) return fail("EOF while parsing a string");
        const char e = text_[pos_++];
        char plain = 0;
        switch (e) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': break;
            // The position reported is the escape letter itself, one before pos_.
            default: return fail_at("invalid escape", pos_ - 1);
        }
        if (plain) {
            if (out) out->push_back(plain);
            run = pos_;
            continue;
        }
        const auto read_hex4 = [&](std::uint32_t& unit) {
            if (text_.size() - pos_ < 4) return fail("EOF while parsing a string");
            unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hex_value(text_[pos_]);
                if (h < 0) return fail("invalid escape");
                unit = unit * 16 + static_cast<std::uint32_t>(h);
                ++pos_;
            }
            return true;
        };
        std::uint32_t unit = 0;
        if (!read_hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return fail("lone leading surrogate in hex escape");
            pos_ += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) text::append_utf8(*out, unit);
        run = pos_;
    }
}

bool Cursor::parse_number_at(std::string_view* number) {
    const std::size_t start = pos_;
    const auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        return pos_ > from;
    };
    if (text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        return fail("invalid number");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits()) return fail("invalid number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) return fail("invalid number");
    }
    if (number) *number = text_.substr(start, pos_ - start);
    return true;
}

bool Cursor::parse_literal(std::string_view word) {
    // Only the literal's own letters are compared, so "nullx" reads as null and leaves "x" for the
    // next check.
    if (text_.substr(pos_, word.size()) != word) return fail("expected ident");
    pos_ += word.size();
    return true;
}

bool Cursor::skip_scalar() {
    switch (peek()) {
        case '"': return parse_string_at(nullptr);
        case 't': return parse_literal("true");
        case 'f': return parse_literal("false");
        case 'n': return parse_literal("null");
        case '\0':
            if (pos_ >= text_.size()) return fail("EOF while parsing a value");
            return fail("expected value");
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) return parse_number_at(nullptr);
            return fail("expected value");
    }
}

// Builds the "found" part of a type error by parsing the next value without keeping it, then
// rewinds so the error points at the value's start. Containers and booleans are named from their
// first character. Anything unparsable leaves its syntax error recorded instead.
std::string Cursor::describe_next() {
    peek();
    const std::size_t start = pos_;
    std::string what;
    const char c = start < text_.size() ? text_[start] : '\0';
    if (c == '"') {
        std::string s;
        if (parse_string_at(&s)) what = "string \"" + s + "\"";
    } else if (c == '-' || is_digit(c)) {
        std::string_view number;
        if (parse_number_at(&number)) {
            const bool fractional = number.find_first_of(".eE") != std::string_view::npos;
            what = (fractional ? "floating point `" : "integer `") + std::string(number) + "`";
        }
    } else if (c == 't' || c == 'f') {
        what = c == 't' ? "boolean `true`" : "boolean `false`";
    } else if (c == 'n') {
        what = "null";
    } else if (c == '{') {
        what = "map";
    } else if (c == '[') {
        what = "sequence";
    } else {
        skip_scalar();  // reports the syntax error
    }
    pos_ = start;
    return what;
}

std::optional<std::string> Cursor::string(std::string_view expected) {
    if (error_) return std::nullopt;
    if (peek() != '"') {
        const std::size_t at = pos_;
        const std::string found = describe_next();
        // If describe_next already recorded a syntax error, that one is kept and this message is
        // dropped.
        fail_at("invalid type: " + found + ", expected " + std::string(expected), at);
        return std::nullopt;
    }
    std::string out;
    if (!parse_string_at(&out)) return std::nullopt;
    return out;
}

// The outer optional is empty on error; an engaged empty inner value means the JSON held null.
std::optional<std::optional<std::string>> Cursor::nullable_string(std::string_view expected) {
    if (error_) return std::nullopt;
    if (peek() == 'n') {
        if (!parse_literal("null")) return std::nullopt;
        return std::optional<std::string>{};
    }
    std::optional<std::string> text = string(expected);
    if (!text) return std::nullopt;
    return std::optional<std::string>(std::move(*text));
}

// Reads a non-negative integer up to max. "-0" is accepted as 0, while "-1" and "1.0" fail; with
// max 255, "256" fails as an invalid value.
std::optional<std::uint64_t> Cursor::unsigned_integer(std::string_view expected, std::uint64_t max) {
    if (error_) return std::nullopt;
    const char c = peek();
    const std::size_t at = pos_;
    if (c != '-' && !is_digit(c)) {
        const std::string found = describe_next();
        fail_at("invalid type: " + found + ", expected " + std::string(expected), at);
        return std::nullopt;
    }
    std::string_view number;
    if (!parse_number_at(&number)) return std::nullopt;
    if (number.find_first_of(".eE") != std::string_view::npos) {
        fail_at("invalid type: floating point `" + std::string(number) + "`, expected " + std::string(expected), at);
        return std::nullopt;
    }
    const bool negative = number.front() == '-';
    std::uint64_t value = 0;
    bool overflow = false;
    for (const char d : number.substr(negative ? 1 : 0)) {
        const auto digit = static_cast<std::uint64_t>(d - '0');
        // value * 10 + digit exceeds UINT64_MAX exactly when value > (UINT64_MAX - digit) / 10.
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    if ((negative && value != 0) || overflow || value > max) {
        fail_at("invalid value: integer `" + std::string(number) + "`, expected " + std::string(expected), at);
        return std::nullopt;
    }
    return value;
}

bool Cursor::skip_value() {
    if (error_) return false;
    // A stack of expected closers replaces recursion, and its size is the nesting depth checked
    // against kMaxDepth.
    std::vector<char> open;  // closing bracket of every container entered
    const auto read_key = [&] {
        if (peek() != '"') return fail(pos_ >= text_.size() ? "EOF while parsing an object" : "key must be a string");
        if (!parse_string_at(nullptr)) return false;
        if (!eat(':')) return fail(pos_ >= text_.size() ? "EOF while parsing an object" : "expected `:`");
        return true;
    };
    while (true) {
        // A value starts here.
        const char c = peek();
        if (c == '{' || c == '[') {
            if (open.size() >= kMaxDepth) return fail("recursion limit exceeded");
            ++pos_;
            const char close = c == '{' ? '}' : ']';
            open.push_back(close);
            // An empty container closes at once. Otherwise an object's first key and colon are
            // read before looping back for its first value.
            if (!eat(close)) {
                if (close == '}' && !read_key()) return false;
                continue;
            }
            open.pop_back();
        } else if (!skip_scalar()) {
            return false;
        }
        // After a value: close finished containers, or go on to the next element.
        while (!open.empty()) {
            // A comma moves on to the next element, reading a key inside objects. The matching
            // closer ends this container and then checks its parent. Anything else is an error.
            const char next = peek();
            if (next == ',') {
                ++pos_;
                const char after = peek();
                // A comma directly before a closer, as in [1,], is rejected.
                if (after == '}' || after == ']') return fail("trailing comma");
                if (open.back() == '}' && !read_key()) return false;
                break;
            }
            if (next == open.back()) {
                ++pos_;
                open.pop_back();
                continue;
            }
            if (pos_ >= text_.size()) return fail(open.back() == '}' ? "EOF while parsing an object" : "EOF while parsing a list");
            return fail(open.back() == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
        }
        // The stack is empty: one whole top-level value has been skipped, and nothing after it is
        // consumed.
        if (open.empty()) return true;
    }
}

bool Cursor::expect_end() {
    if (error_) return false;
    skip_white_space();
    if (pos_ < text_.size()) return fail("trailing characters");
    return true;
}

}  // namespace tarvelline::json

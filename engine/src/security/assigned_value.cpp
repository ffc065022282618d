#include "security/assigned_value.hpp"

#include <optional>

#include "text/white_space.hpp"

namespace tarvelline::security {

namespace {

bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Length of the member-access operator at the start of `s`, 0 if none.
std::size_t separator_length(std::string_view s) {
    if (s.starts_with(".")) return 1;
    if (s.starts_with("->") || s.starts_with("::")) return 2;
    return 0;
}

// A member access continues at the start of `s`: an operator, then a name.
bool member_access_at(std::string_view s) {
    const std::size_t sep = separator_length(s);
    return sep > 0 && sep < s.size() && is_name_start(s[sep]);
}

// `value` is names joined by member-access operators; a single name counts
// only when it has no digit.
bool is_name_chain(std::string_view value) {
    std::size_t pos = 0;
    std::size_t names = 0;
    bool digit = false;
    while (true) {
        if (pos >= value.size() || !is_name_start(value[pos])) return false;
        for (; pos < value.size() && is_name_char(value[pos]); ++pos) digit = digit || is_digit(value[pos]);
        ++names;
        if (pos == value.size()) return names > 1 || !digit;
        const std::size_t sep = separator_length(value.substr(pos));
        if (sep == 0) return false;
        pos += sep;
    }
}

// What closes a statement, an argument, an object or a list after a value:
// "{'password': password}", "{password: req.body.password};".
bool is_closing_punctuation(char c) { return c == '}' || c == ')' || c == ']' || c == ';' || c == ','; }

// Length of the markup tag at the start of `value`, 0 if none: "</label>",
// "<br/>", "<h1>". The tag name is letters (and hyphens), then digits at
// most: "<s3cr3t>" is no tag. With `open_end`, a tag cut off by the end of the
// value counts too: the value stops at white space, so "<input type=...>"
// after "<br/>" leaves "<input".
std::size_t markup_tag_length(std::string_view value, bool open_end) {
    if (!value.starts_with('<')) return 0;
    std::size_t pos = 1;
    if (pos < value.size() && value[pos] == '/') ++pos;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (pos >= value.size() || !letter(value[pos])) return 0;
    while (pos < value.size() && (letter(value[pos]) || value[pos] == '-')) ++pos;
    while (pos < value.size() && is_digit(value[pos])) ++pos;
    if (open_end && pos == value.size()) return pos;
    if (pos < value.size() && value[pos] == '/') ++pos;
    return pos < value.size() && value[pos] == '>' ? pos + 1 : 0;
}

// `value` without the markup tags around its text: "</label>" after
// "Password:" in a form leaves nothing, "<b>hunter2hunter2</b>" the literal
// between the tags. A tag cut off at the end counts only after a whole one.
std::string_view without_markup_tags(std::string_view value) {
    bool tagged = false;
    while (const std::size_t tag = markup_tag_length(value, tagged)) {
        value.remove_prefix(tag);
        tagged = true;
    }
    while (true) {
        const std::size_t open = value.rfind('<');
        if (open == std::string_view::npos) return value;
        const std::size_t tag = markup_tag_length(value.substr(open), tagged);
        if (tag == 0 || open + tag != value.size()) return value;
        value.remove_suffix(tag);
        tagged = true;
    }
}

// Whether `value` starts with the opening of a string in one of the forms the
// assignment shape reads: a quote or a backtick, or a quote after the prefix
// of a raw, byte, formatted, verbatim, interpolated, wide or Unicode string
// (r"", rb'', @"", $@"", r#"", L"", u8"", R"(", LR"x("). The prefix
// characters are those of the rules' string opener.
bool opens_string(std::string_view value) {
    constexpr std::string_view prefix_chars = "rRbBfFuUL8$@#";
    constexpr std::size_t kLongestPrefix = 7;
    if (value.starts_with('`')) return true;
    std::size_t pos = 0;
    while (pos < value.size() && pos < kLongestPrefix && prefix_chars.find(value[pos]) != std::string_view::npos) {
        ++pos;
    }
    return pos < value.size() && (value[pos] == '"' || value[pos] == '\'');
}

// The value of an assignment hit: what follows the first ':', '=' or ':='
// (key words hold neither) and the white space after it; nothing when the
// value is a string literal.
std::optional<std::string_view> unquoted_value(std::string_view hit) {
    std::size_t op = hit.find_first_of(":=");
    if (op == std::string_view::npos) return std::nullopt;
    if (hit.substr(op).starts_with(":=")) ++op;
    const std::string_view value = text::trim_start_white_space(hit.substr(op + 1));
    if (opens_string(value)) return std::nullopt;
    return value;
}

}  // namespace

bool assigned_value_is_code(std::string_view hit, std::string_view after) {
    const std::optional<std::string_view> unquoted = unquoted_value(hit);
    if (!unquoted || unquoted->empty()) return false;
    std::string_view value = *unquoted;
    if (after.starts_with("(") || after.starts_with("[") || member_access_at(after)) return true;
    // A value class that takes "-" but not ">" stops inside "->".
    if (value.ends_with("-") && after.starts_with(">")) return true;
    if (value.find_first_of("()[]") != std::string_view::npos) return true;
    while (!value.empty() && is_closing_punctuation(value.back())) value.remove_suffix(1);
    const std::string_view text = without_markup_tags(value);
    return text.empty() || is_name_chain(text);
}

}  // namespace tarvelline::security

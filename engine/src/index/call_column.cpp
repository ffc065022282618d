#include "index/call_column.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// Unicode alphabetic or numeric (general categories Nd, Nl, No), or "_".
bool is_word_character(UChar32 c) {
    if (c == '_') return true;
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool starts_word(std::string_view line, std::size_t p) {
    if (p == 0) return true;
    int32_t i = static_cast<int32_t>(p);
    UChar32 c = 0;
    U8_PREV_OR_FFFD(reinterpret_cast<const uint8_t*>(line.data()), 0, i, c);
    return !is_word_character(c);
}

// The longest and deepest generic argument list (`<T, Vec<U>>`) that is read
// around a name. Within these bounds, the lists tried for the names of one
// line cost a few times the line's length at most, even on a line of openers.
constexpr std::size_t kMaxGenericBytes = 256;
constexpr std::size_t kMaxGenericDepth = 8;

// A byte that a generic argument list may hold besides "<" and ">": names,
// paths, lifetimes, pointers, references, arrays, wildcards and white space.
bool generic_argument_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view kOthers = "_:,*&[]'.? \t";
    return kOthers.find(c) != std::string_view::npos;
}

// The length of the generic argument list that `text` starts with ("<" up to
// its matching ">"), or nothing when a byte that no such list holds comes
// first, or the list runs past the bounds or past the text (then `ran_out`).
std::optional<std::size_t> generic_list_length(std::string_view text, bool* ran_out = nullptr) {
    if (ran_out) *ran_out = false;
    std::size_t depth = 0;
    std::size_t i = 0;
    for (; i < text.size() && i < kMaxGenericBytes; ++i) {
        if (text[i] == '<') {
            if (++depth > kMaxGenericDepth) return std::nullopt;
        } else if (text[i] == '>') {
            if (depth == 0) return std::nullopt;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 || !generic_argument_byte(text[i])) {
            return std::nullopt;
        }
    }
    if (ran_out) *ran_out = i == text.size();
    return std::nullopt;
}

// The length of the generic argument list that `text` ends with, read
// backwards from its ">" to the matching "<"; nothing when a byte that no such
// list holds comes first, or the list runs past the bound.
std::optional<std::size_t> generic_list_length_before(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size() && i < kMaxGenericBytes; ++i) {
        const char c = text[text.size() - 1 - i];
        if (c == '>') {
            if (++depth > kMaxGenericDepth) return std::nullopt;
        } else if (c == '<') {
            if (depth == 0) return std::nullopt;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 || !generic_argument_byte(c)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Removes the generic argument list that `text` ends with, if it ends with
// ">"; false when that ">" closes no such list.
bool drop_generic_list_at_end(std::string_view& text) {
    if (!text.ends_with('>')) return true;
    const auto length = generic_list_length_before(text);
    if (length) text.remove_suffix(*length);
    return length.has_value();
}

// The text after the generic argument list that `rest` starts with, when it
// starts with one (`<T>(x)` gives `(x)`); the text itself otherwise. A list
// that runs past the end of `rest` may go on in `next_line`: the text after it
// then lies in `joined`. Nothing when `rest` starts with "<" but no list.
std::optional<std::string_view> after_generic_list(std::string_view rest, std::string_view next_line,
                                                   std::string& joined) {
    if (!rest.starts_with('<')) return rest;
    bool ran_out = false;
    auto length = generic_list_length(rest, &ran_out);
    if (!length && ran_out && !next_line.empty()) {
        joined.reserve(rest.size() + 1 + std::min(next_line.size(), kMaxGenericBytes));
        joined.append(rest).append(1, ' ').append(next_line.substr(0, kMaxGenericBytes));
        rest = joined;
        length = generic_list_length(rest);
    }
    if (!length) return std::nullopt;
    return rest.substr(*length);
}

// Whether the text from q opens a call: "(" after any white space, or after a
// generic argument list written right after the name (`f<T>(`, Rust's
// turbofish `f::<T>(`; `a < b` with spaces stays a comparison). A list that
// runs past the line's end may go on in `next_line`.
bool opens_call(std::string_view line, std::size_t q, std::string_view next_line) {
    std::string_view rest = line.substr(q);
    if (rest.starts_with("::<")) rest.remove_prefix(2);
    std::string joined;
    const auto after = after_generic_list(rest, next_line, joined);
    if (!after) return false;
    rest = text::trim_start_white_space(*after);
    return !rest.empty() && rest.front() == '(';
}

bool follows_definition_keyword(std::string_view before) {
    static constexpr std::array<std::string_view, 4> kKeywords{"fn", "def", "func", "function"};
    const std::string_view trimmed = text::trim_end_white_space(before);
    for (std::string_view keyword : kKeywords) {
        if (trimmed.ends_with(keyword)) return true;
    }
    return false;
}

// Byte position of the character boundary after the character at `p`.
std::size_t next_boundary(std::string_view line, std::size_t p) {
    std::size_t next = p + 1;
    while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
    return next;
}

}  // namespace

std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name) {
    return find_call_column(line, name, [](std::size_t) { return true; });
}

bool written_after_qualifier(std::string_view line, std::size_t p, std::string_view qualifier) {
    if (qualifier.empty() || p > line.size()) return false;
    std::string_view before = line.substr(0, p);
    if (!drop_generic_list_at_end(before)) return false;  // Java's `A.<T>f`
    if (before.ends_with("::")) {
        before.remove_suffix(2);
    } else if (before.ends_with('.')) {
        before.remove_suffix(1);
    } else {
        return false;
    }
    const std::size_t with_list = before.size();
    if (!drop_generic_list_at_end(before)) return false;  // `Foo<int>::make`
    if (before.size() < with_list && before.ends_with("::")) before.remove_suffix(2);  // Rust's `A::<u32>::new`
    return before.ends_with(qualifier) && starts_word(line, before.size() - qualifier.size());
}

bool written_bare(std::string_view line, std::size_t p) {
    const std::string_view before = text::trim_end_white_space(line.substr(0, std::min(p, line.size())));
    return !before.ends_with('.') && !before.ends_with("::");
}

namespace {

// Whether the name that ends at q ends a word (no letter, digit or "_" follows).
bool ends_word(std::string_view line, std::size_t q) {
    if (q >= line.size()) return true;
    int32_t i = static_cast<int32_t>(q);
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(line.data()), i, static_cast<int32_t>(line.size()), c);
    return !is_word_character(c);
}

// Whether the name that ends at q qualifies another one: "::" follows it,
// after any generic arguments (`Foo::Foo(`, `Foo<T>::Foo(`).
bool written_as_qualifier(std::string_view line, std::size_t q, std::string_view next_line) {
    std::string joined;
    const auto after = after_generic_list(line.substr(q), next_line, joined);
    return after && after->starts_with("::");
}

}  // namespace

DeclaratorSearch find_declarator_column(std::string_view line, std::string_view name,
                                        const std::function<bool(std::size_t)>& accept, std::string_view next_line) {
    if (name.empty() || line.size() > UINT32_MAX) return {};
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t p = line.find(name, from);
        if (p == std::string_view::npos) return {};
        const std::size_t q = p + name.size();
        if (starts_word(line, p) && ends_word(line, q) && accept(p)) {
            if (opens_call(line, q, next_line)) return {static_cast<std::uint32_t>(p), true};
            if (!written_as_qualifier(line, q, next_line)) return {std::nullopt, true};
        }
        from = next_boundary(line, p);
    }
    return {};
}

std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name,
                                              const std::function<bool(std::size_t)>& accept,
                                              std::string_view next_line) {
    if (name.empty()) return std::nullopt;
    std::size_t from = 0;
    while (from <= line.size()) {
        const std::size_t p = line.find(name, from);
        if (p == std::string_view::npos) return std::nullopt;
        const std::size_t q = p + name.size();
        if (opens_call(line, q, next_line) && !follows_definition_keyword(line.substr(0, p)) &&
            starts_word(line, p) && accept(p)) {
            if (p > UINT32_MAX) return std::nullopt;  // a column is 32-bit; such a line is beyond any source file
            return static_cast<std::uint32_t>(p);
        }
        from = next_boundary(line, p);
    }
    return std::nullopt;
}

}  // namespace tarvelline::index

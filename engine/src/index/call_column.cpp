#include "index/call_column.hpp"

#include <array>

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

bool opens_call(std::string_view line, std::size_t q) {
    const std::string_view rest = text::trim_start_white_space(line.substr(q));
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
    if (before.ends_with("::")) {
        before.remove_suffix(2);
    } else if (before.ends_with('.')) {
        before.remove_suffix(1);
    } else {
        return false;
    }
    return before.ends_with(qualifier) && starts_word(line, before.size() - qualifier.size());
}

std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name,
                                              const std::function<bool(std::size_t)>& accept) {
    if (name.empty()) return std::nullopt;
    std::size_t from = 0;
    while (from <= line.size()) {
        const std::size_t p = line.find(name, from);
        if (p == std::string_view::npos) return std::nullopt;
        const std::size_t q = p + name.size();
        if (opens_call(line, q) && !follows_definition_keyword(line.substr(0, p)) && starts_word(line, p) &&
            accept(p)) {
            if (p > UINT32_MAX) return std::nullopt;  // a column is 32-bit; such a line is beyond any source file
            return static_cast<std::uint32_t>(p);
        }
        from = next_boundary(line, p);
    }
    return std::nullopt;
}

}  // namespace tarvelline::index

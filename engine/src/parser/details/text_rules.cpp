/*
 * Small string helpers for the parser's detail rules: folding line feeds into spaces, stripping a
 * prefix or suffix repeated back to back, pulling an end index back to the start of a UTF-8
 * character, and prefix and substring tests. All but fold_line_feeds work on views and allocate
 * nothing.
 */
#include "parser/details/text_rules.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace tarvelline::parser::details {

std::string fold_line_feeds(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c == '\n') c = ' ';
    }
    return folded;
}

std::string_view strip_leading_repeated(std::string_view text, std::string_view prefix) noexcept {
    // An empty prefix would always match and loop forever, so it returns the text unchanged; with
    // "//" the text "////x" gives "x".
    if (prefix.empty()) return text;
    while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
    return text;
}

std::string_view strip_trailing_repeated(std::string_view text, std::string_view suffix) noexcept {
    if (suffix.empty()) return text;
    // The size check keeps the start of substr from wrapping below zero when the suffix is longer
    // than what is left.
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
        text.remove_suffix(suffix.size());
    }
    return text;
}

std::size_t back_to_char_boundary(std::string_view text, std::size_t end, std::size_t floor) noexcept {
    // An end at or past the size clamps to the size, which is always a boundary; an end at or
    // below floor is kept as given, and otherwise the result never drops under floor.
    if (end >= text.size()) return text.size();
    if (end <= floor) return end;
    return std::max(floor, text::char_boundary_at_or_before(text, end));
}

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}

}  // namespace tarvelline::parser::details

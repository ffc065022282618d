#include "parser/details/text_rules.hpp"

namespace tarvelline::parser::details {

std::string fold_line_feeds(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c == '\n') c = ' ';
    }
    return folded;
}

std::string_view strip_leading_repeated(std::string_view text, std::string_view prefix) noexcept {
    if (prefix.empty()) return text;
    while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
    return text;
}

std::string_view strip_trailing_repeated(std::string_view text, std::string_view suffix) noexcept {
    if (suffix.empty()) return text;
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
        text.remove_suffix(suffix.size());
    }
    return text;
}

std::size_t back_to_char_boundary(std::string_view text, std::size_t end, std::size_t floor) noexcept {
    if (end >= text.size()) return text.size();
    // A character is at most four bytes, so at most three continuation bytes
    // precede the end; invalid text cannot make this loop run further.
    for (int step = 0; step < 3 && end > floor && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step) {
        --end;
    }
    return end;
}

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}

}  // namespace tarvelline::parser::details

#include "compression/line_filters.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "compression/lines.hpp"
#include "text/white_space.hpp"

namespace tarvelline::compression {

namespace {

constexpr std::array<std::string_view, 15> kDeclarationPrefixes = {
    "fn ", "pub fn ", "async fn ", "def ", "async def ", "class ", "struct ", "enum ", "trait ",
    "impl ", "interface ", "function ", "export ", "const ", "type ",
};

constexpr std::array<std::string_view, 4> kCommentPrefixes = {"#", "//", "/*", "*"};

template <class Keep>
std::string filter_lines(std::string_view text, Keep keep) {
    std::vector<std::string_view> kept;
    for (auto line : split_lines(text)) {
        if (keep(text::trim_white_space(line))) kept.push_back(line);
    }
    return join_lines(kept);
}

bool starts_with_any(std::string_view s, const auto& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return s.starts_with(p); });
}

}  // namespace

std::string keep_non_blank_lines(std::string_view text) {
    return filter_lines(text, [](std::string_view t) { return !t.empty(); });
}

std::string keep_code_lines(std::string_view text) {
    return filter_lines(text, [](std::string_view t) { return !t.empty() && !starts_with_any(t, kCommentPrefixes); });
}

std::string keep_declaration_lines(std::string_view text) {
    return filter_lines(text, [](std::string_view t) { return starts_with_any(t, kDeclarationPrefixes); });
}

}  // namespace tarvelline::compression

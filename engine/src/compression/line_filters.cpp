/*
 * Line filters behind the minimal, balanced and declaration levels, all built on filter_lines. It
 * copies each kept line from the source into a CopiedText and writes a single "\n" only between
 * kept lines, so the result never ends with one.
 */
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

// `keep(index, line)` decides for each of `lines`, the lines of `text`.
template <class Keep>
text::CopiedText filter_lines(std::string_view text, const std::vector<std::string_view>& lines, Keep keep) {
    text::CopiedText out(text);
    out.reserve(text.size());
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!keep(i, lines[i])) continue;
        if (!first) out.write('\n');
        out.copy(lines[i]);
        first = false;
    }
    return out;
}

bool is_blank_line(std::string_view line) { return text::is_all_white_space(line); }

}  // namespace

text::CopiedText keep_non_blank_lines(std::string_view text) {
    return filter_lines(text, split_lines(text),
                        [](std::size_t, std::string_view line) { return !is_blank_line(line); });
}

// comments must hold a flag for every index of lines, as comments[i] is read without a bounds
// check.
text::CopiedText keep_code_lines(std::string_view text, const std::vector<std::string_view>& lines,
                                 const std::vector<bool>& comments) {
    return filter_lines(text, lines, [&](std::size_t i, std::string_view line) {
        return !is_blank_line(line) && !comments[i];
    });
}

text::CopiedText keep_declaration_lines(std::string_view text) {
    return filter_lines(text, split_lines(text), [](std::size_t, std::string_view line) {
        // Prefixes end with a space and the line is trimmed first, so "  class Foo" is kept while
        // "classes" and a bare "fn" are not.
        const std::string_view t = text::trim_white_space(line);
        return std::any_of(kDeclarationPrefixes.begin(), kDeclarationPrefixes.end(),
                           [&](std::string_view p) { return t.starts_with(p); });
    });
}

}  // namespace tarvelline::compression

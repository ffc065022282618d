#include "security/line_filter.hpp"

#include <re2/re2.h>

#include <algorithm>

#include "security/secret_rules.hpp"
#include "security/utf8_units.hpp"

namespace tarvelline::security {

namespace {

bool is_comment_line(std::string_view trimmed) {
    return trimmed.starts_with("//") || trimmed.starts_with("#") || trimmed.starts_with("/*") ||
           trimmed.starts_with("*");
}

// Equal to searching the fully lower-cased line: no character outside ASCII
// lower-cases to an ASCII letter of "placeholder" (the only such mappings give
// 'i' and 'k'), and ASCII bytes are never part of a malformed sequence, so a
// byte-wise ASCII-insensitive search gives the same answer without a copy.
bool contains_placeholder(std::string_view trimmed) {
    constexpr std::string_view word = "placeholder";
    const auto it = std::search(trimmed.begin(), trimmed.end(), word.begin(), word.end(), [](char a, char b) {
        const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        return lower == b;
    });
    return it != trimmed.end();
}

}  // namespace

bool skipped_by_line_filter(std::string_view line) {
    const std::string_view trimmed = trim_unicode_whitespace(line);
    if (is_comment_line(trimmed)) return true;
    if (trimmed.find("xxxxx") != std::string_view::npos) return true;
    if (contains_placeholder(trimmed)) return true;
    return re2::RE2::PartialMatch(re2::StringPiece(trimmed.data(), trimmed.size()), example_word_pattern());
}

}  // namespace tarvelline::security

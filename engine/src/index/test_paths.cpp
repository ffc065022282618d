/*
 * Classifies paths as test paths by substring, extracts file stems, and builds the per-stem
 * patterns that locate the test files of a source file. Matching works on lower-cased text.
 */
#include "index/test_paths.hpp"

#include "text/unicode_case.hpp"

namespace tarvelline::index {

bool is_lowered_test_path(std::string_view lowered_path) noexcept {
    return lowered_path.find("test") != std::string_view::npos || lowered_path.find("spec") != std::string_view::npos;
}

bool is_test_path(std::string_view path) { return is_lowered_test_path(text::to_lower_full(path)); }

std::optional<std::string_view> file_stem(std::string_view path) noexcept {
    // Trailing separators and "." components name the directory before them.
    for (;;) {
        // For example, "src/a/./" loses "/", then ".", then "/", leaving "src/a" with stem "a". A
        // bare "." shrinks to empty and yields nothing.
        if (path.ends_with('/')) {
            path.remove_suffix(1);
        } else if (path == "." || path.ends_with("/.")) {
            path.remove_suffix(1);
        } else {
            break;
        }
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // The dot == 0 case keeps names such as ".env" whole; "foo.tar.gz" gives "foo.tar".
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

TestNamePatterns::TestNamePatterns(std::string_view path) {
    const std::string lowered = text::to_lower_full(path);
    const std::optional<std::string_view> stem = file_stem(lowered);
    if (!stem || stem->empty()) return;
    // The stem is copied here because it views `lowered`, which goes out of scope at the end of
    // the constructor.
    const std::string s(*stem);
    patterns_ = {s + "_test.", "test_" + s, s + ".test.", s + ".spec.", "test/" + s, "tests/" + s, "__tests__/" + s};
    stem_ = s;
    has_stem_ = true;
}

bool TestNamePatterns::matched_by(std::string_view lowered_path) const noexcept {
    // Every pattern contains the stem, so one search for it rejects most paths before the seven
    // pattern searches. With stem "parser", "tests/parser_test.rs" matches through "parser_test.".
    if (!has_stem_ || lowered_path.find(stem_) == std::string_view::npos) return false;
    for (const std::string& p : patterns_) {
        if (lowered_path.find(p) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace tarvelline::index

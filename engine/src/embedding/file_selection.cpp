/*
 * Decides which walked files reach embedding, using include and exclude globs, test markers in the
 * path, test file names and an extension that maps to a language. compile_file_patterns compiles
 * the globs once per run. file_is_selected applies them, then the markers, then the name-only
 * checks that file_name_may_be_selected also offers the walk before a file's status is read.
 */
#include "embedding/file_selection.hpp"

#include <array>

#include "glob/glob.hpp"
#include "parser/language.hpp"
#include "scanner/path_text.hpp"
#include "text/unicode_case.hpp"

namespace tarvelline::embedding {
namespace {

constexpr std::array<std::string_view, 10> kTestFileSuffixes = {
    "_test.rs", "_test.py", "_test.go", ".test.ts", ".test.js", ".test.tsx", ".test.jsx", ".spec.ts", ".spec.js",
    "_spec.rb",
};

// Stops at the first pattern that fails to compile, and patterns before it have already been added
// to the set.
EmbedResult<bool> add_patterns(const std::vector<std::string>& patterns, glob::GlobSet& set) {
    for (const std::string& pattern : patterns) {
        glob::GlobError error;
        auto compiled = glob::Glob::compile(pattern, glob::GlobOptions{}, &error);
        if (!compiled) {
            return EmbedError{EmbedError::InvalidGlobPattern{
                pattern, "Pattern syntax error near position " + std::to_string(error.pos) + ": " + error.message}};
        }
        set.add(std::move(*compiled));
    }
    return true;
}

std::string_view last_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // Only '/' separates here, which matches the '/'-separated relative paths this is given.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool names_a_language(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // No dot, or a dot only at the start as in ".py", means no extension. Otherwise the text after
    // the last dot counts, so "a.tar.gz" looks up "gz".
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    return scanner::is_valid_utf8(extension) && parser::language_from_extension(extension).has_value();
}

bool is_test_file(std::string_view name) {
    if (!scanner::is_valid_utf8(name)) return false;  // its lower-cased name counts as empty
    return is_test_file_name(text::to_lower_full(name));
}

}  // namespace

const std::vector<std::string_view> kTestPathMarkers = {
    "/tests/", "\\tests\\", "/test/", "\\test\\", "/__tests__/", "\\__tests__\\", "/spec/", "\\spec\\",
};

EmbedResult<FilePatterns> compile_file_patterns(const EmbedSettings& settings) {
    FilePatterns patterns;
    if (auto r = add_patterns(settings.include_patterns, patterns.include); !r) return std::move(r).error();
    if (auto r = add_patterns(settings.exclude_patterns, patterns.exclude); !r) return std::move(r).error();
    return patterns;
}

bool is_test_file_name(std::string_view lower_name) {
    if (lower_name.size() >= 5 && lower_name.starts_with("test_")) return true;
    for (std::string_view suffix : kTestFileSuffixes) {
        if (lower_name.ends_with(suffix)) return true;
    }
    return false;
}

bool file_name_may_be_selected(bool include_tests, std::string_view name) {
    if (!include_tests && is_test_file(name)) return false;
    return names_a_language(name);
}

bool file_is_selected(const FilePatterns& patterns, bool include_tests, std::string_view relative) {
    const std::string rel = scanner::utf8_lossy(relative);
    // An empty include set selects every file, while a non-empty one must match the path.
    if (patterns.include.size() != 0 && !patterns.include.matches_any(rel)) return false;
    if (patterns.exclude.size() != 0 && patterns.exclude.matches_any(rel)) return false;
    if (!include_tests) {
        // The leading '/' lets a marker match at the very start of the path, so "tests/a.py"
        // becomes "/tests/a.py". Lower-casing makes "Tests/" match as well.
        std::string lower = "/";
        lower.append(text::to_lower_full(rel));
        for (std::string_view marker : kTestPathMarkers) {
            if (lower.find(marker) != std::string::npos) return false;
        }
    }
    // The name checks take the last component of the raw relative path, not the utf8_lossy copy
    // used for the globs.
    return file_name_may_be_selected(include_tests, last_component(relative));
}

}  // namespace tarvelline::embedding

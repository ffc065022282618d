#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::index {

// A test path: its Unicode lower-cased text contains "test" or "spec" anywhere
// (so src/latest.rs and lib/inspect.py count too).
bool is_test_path(std::string_view path);
// The same for a path already lower-cased.
bool is_lowered_test_path(std::string_view lowered_path) noexcept;

// The file stem of a path: its last component without the last extension. A
// component without a dot, or whose only dot is its first character, stays whole
// (".env"); a path ending in ".." has none.
std::optional<std::string_view> file_stem(std::string_view path) noexcept;

// The seven texts that a test file for a source file with stem `s` contains:
// s_test., test_s, s.test., s.spec., test/s, tests/s and __tests__/s.
class TestNamePatterns {
public:
    // Patterns for the stem of `path` after Unicode lower-casing; none when the
    // stem is missing or empty.
    explicit TestNamePatterns(std::string_view path);

    bool empty() const noexcept { return !has_stem_; }
    // True when the lower-cased path contains one of the patterns.
    bool matched_by(std::string_view lowered_path) const noexcept;

private:
    bool has_stem_ = false;
    std::string stem_;  // every pattern contains it: a path without it matches none
    std::array<std::string, 7> patterns_;
};

}  // namespace tarvelline::index

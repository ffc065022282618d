/*
 * Scores repository files from fixed substring tables over their lower-cased file name and
 * relative path, then orders them. score_file_importance first counts how often each name is
 * called or imported across all files and writes those counts into matching symbols. It then
 * scores every file in parallel and sorts the files with sort_files_by_importance. A score takes
 * the first tier that applies and, outside vendor and test files, adds capped bonuses for symbol
 * count and for a role word in the name.
 */
#include "importance/file_importance.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "importance/file_order.hpp"
#include "system/worker_pool.hpp"
#include "text/text_ids.hpp"
#include "text/unicode_case.hpp"

namespace tarvelline::importance {

namespace {

using Patterns = std::string_view;

// Matched as plain substrings of the lower-cased path, not as whole components, so each slashed
// form also hits inside a longer component name.
constexpr std::array<Patterns, 29> kVendorPatterns = {
    "/vendor/", "vendor/", "/node_modules/", "node_modules/", "/dist/", "dist/", "/build/", "build/",
    "/target/", "target/", "/__pycache__/", "__pycache__/", "/.next/", ".next/", "/coverage/",
    "coverage/", "/.cache/", ".cache/", "/generated/", "generated/", "/.generated/", ".generated/",
    "/gen/", "gen/", ".min.js", ".min.css", ".bundle.", "/benchmarks/", "benchmarks/",
};

constexpr std::array<Patterns, 41> kTestPatterns = {
    "test_", "_test.", ".test.", ".fixture.", "_fixture.", "spec.", "_spec.", "/tests/", "tests/",
    "/test/", "test/", "/__tests__/", "__tests__/", "/testing/", "testing/", "/fixtures/",
    "fixtures/", "/__fixtures__/", "__fixtures__/", "/mocks/", "mocks/", "/__mocks__/", "__mocks__/",
    "mock_", "_mock.", "/e2e/", "e2e/", "/integration/", "integration/", "/unit/", "unit/",
    "/examples/", "examples/", "/example/", "example/", "/benchmark/", "benchmark/", "/cypress/",
    "cypress/", "/playwright/", "playwright/",
};

// Tested against both the name and the path, so any file under ".github/" scores as configuration.
constexpr std::array<Patterns, 20> kConfigPatterns = {
    "config.", "settings.", ".config", "package.json", "cargo.toml", "pyproject.toml", "setup.py",
    "setup.cfg", "tsconfig.", "webpack.", ".eslint", ".prettier", "jest.config", "vite.config",
    ".env", "makefile", "dockerfile", "docker-compose", ".github/", ".gitlab",
};

// Prefixes of the file name only: "readme.md" matches, but a directory named "readme" does not.
constexpr std::array<Patterns, 5> kDocPrefixes = {
    "readme.", "changelog.", "contributing.", "license.", "authors.",
};

// A whole-name match scores 1.0; a name that only starts with one of kEntryPointPrefixes scores
// 0.9.
constexpr std::array<Patterns, 26> kEntryPointNames = {
    "main.c", "main.rs", "main.go", "main.ts", "main.js", "main.cpp", "index.ts", "index.js",
    "index.tsx", "index.jsx", "app.ts", "app.js", "app.py", "app.go", "app.rb", "cli.rs", "cli.ts",
    "cli.js", "cli.py", "lib.rs", "mod.rs", "server.ts", "server.js", "server.py", "server.go",
    "__main__.py",
};

constexpr std::array<Patterns, 11> kEntryPointPrefixes = {
    "main.", "index.", "app.", "server.", "cli.", "mod.", "lib.", "init.", "__init__.", "entry.",
    "bootstrap.",
};

// Every entry has a '/' on both sides, unlike the vendor and test tables, which also list a form
// without the leading slash.
constexpr std::array<Patterns, 9> kSourceDirPatterns = {
    "/src/", "/lib/", "/core/", "/pkg/", "/internal/", "/app/", "/cmd/", "/bin/", "/crates/",
};

// Substrings of the file name that add 0.1 on top of the tier score, capped at 1.0.
constexpr std::array<Patterns, 8> kRoleWords = {
    "handler", "service", "controller", "model", "util", "helper", "router", "middleware",
};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<Patterns, N>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::array<Patterns, N>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return text.starts_with(p); });
}

template <std::size_t N>
bool equals_any(std::string_view text, const std::array<Patterns, N>& patterns) {
    return std::find(patterns.begin(), patterns.end(), text) != patterns.end();
}

// Accepts only well-formed UTF-8: a lead byte fixes the length, each following byte must be
// 10xxxxxx, and the value may not be overlong, a surrogate or above U+10FFFF. Example: C0 80
// decodes to 0, below kMin[2] = 0x80, so it is rejected.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t c;
        if (b < 0x80) { ++i; continue; }
        // A stray continuation byte, or a lead byte of F8 or above, matches none of these and ends
        // the check with false.
        if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; }
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            c = (c << 6) | (cb & 0x3F);
        }
        // The smallest value each length may encode, indexed by len.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

std::string final_file_name(const std::filesystem::path& path) {
    // The last component that is a plain name: "." segments and empty segments
    // are skipped the way path components are, and a trailing ".." has no name.
    const std::string& s = path.native();
    std::string_view last;
    std::size_t pos = 0;
    // The loop runs once more at pos == size, so the text after the last '/' is seen even when it
    // is empty; empty and "." segments never replace last. Example: "a/b/./" leaves last = "b",
    // while "a/.." leaves ".." and yields "".
    while (pos <= s.size()) {
        std::size_t slash = s.find('/', pos);
        if (slash == std::string::npos) slash = s.size();
        const std::string_view seg(s.data() + pos, slash - pos);
        if (!seg.empty() && seg != ".") last = seg;
        pos = slash + 1;
    }
    if (last.empty() || last == ".." || !valid_utf8(last)) return {};
    return std::string(last);
}

float file_importance_score(std::string_view name, std::string_view path, std::size_t symbol_count) {
    const bool vendor = contains_any(path, kVendorPatterns);
    // Vendor takes precedence: the test table is consulted only for paths that matched no vendor
    // pattern.
    const bool test = !vendor && contains_any(path, kTestPatterns);
    float score;
    if (vendor) score = 0.05f;
    else if (test) score = 0.15f;
    else if (contains_any(name, kConfigPatterns) || contains_any(path, kConfigPatterns)) score = 0.25f;
    else if (starts_with_any(name, kDocPrefixes)) score = 0.35f;
    else if (equals_any(name, kEntryPointNames)) score = 1.0f;
    else if (starts_with_any(name, kEntryPointPrefixes)) score = 0.9f;
    else if (contains_any(path, kSourceDirPatterns)) score = 0.75f;
    else score = 0.5f;

    // Vendor and test files keep their base score exactly.
    if (vendor || test) return score;
    const float n = static_cast<float>(symbol_count);
    // The symbol bonus reaches its cap of 0.15 from 8 symbols upward, and the sum is held at 1.0.
    score = std::min(score + std::min(n / 50.0f, 0.15f), 1.0f);
    if (contains_any(name, kRoleWords)) score = std::min(score + 0.1f, 1.0f);
    return score;
}

void count_symbol_references(std::vector<model::RepoFile>& files) {
    // The table views the symbols' own strings, which stay put while only the
    // `references` fields change.
    text::TextIds names;
    // counts is indexed by interned id, so counts[id] exists only if each newly inserted id is the
    // next index.
    std::vector<std::uint32_t> counts;
    auto bump = [&](std::string_view name) {
        const auto [id, inserted] = names.intern(name);
        if (inserted) counts.push_back(0);
        // Saturates at the uint32 maximum instead of wrapping to zero.
        if (counts[id] != std::numeric_limits<std::uint32_t>::max()) ++counts[id];
    };
    for (const auto& file : files)
        for (const auto& sym : file.symbols)
            for (const auto& call : sym.calls) bump(call);
    // Import symbols count once each under their own name, on top of the calls entries.
    for (const auto& file : files)
        for (const auto& sym : file.symbols)
            if (sym.kind == model::SymbolKind::Import) bump(sym.name);
    // With no call and no import anywhere, every references value stays as it was.
    if (counts.empty()) return;
    for (auto& file : files) {
        for (auto& sym : file.symbols) {
            // Each symbol bearing a counted name gets the total, including the import symbols that
            // added to it. Example: three calls to "parse" plus one import named "parse" give
            // every symbol named "parse" references = 4.
            if (const std::uint32_t id = names.find(sym.name); id != text::TextIds::kNone) sym.references = counts[id];
        }
    }
}

void score_file_importance(std::vector<model::RepoFile>& files) {
    if (files.empty()) return;
    count_symbol_references(files);
    // Each task writes only files[i].importance and builds its strings locally, so no two
    // iterations write the same data.
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        model::RepoFile& file = files[i];
        const std::string name = text::to_lower_full(final_file_name(file.path));
        const std::string path = text::to_lower_full(file.relative_path);
        file.importance = file_importance_score(name, path, file.symbols.size());
    });
    // The sort is stable, so files with equal scores keep the order they arrived in.
    sort_files_by_importance(files);
}

}  // namespace tarvelline::importance

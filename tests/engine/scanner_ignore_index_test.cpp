// Ignore files with many rules: matching tries only the rules a path can meet,
// with the same answer as trying every rule from the last.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "glob/glob.hpp"
#include "scanner/ignore_rules.hpp"

namespace tarvelline::scanner {
namespace {

// Every rule from the last, as one line of the file each: the plain reading of
// git's rules, written without any index.
IgnoreMatch reference_match(const std::vector<std::string>& lines, std::string_view relative, bool is_dir) {
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::string_view line = *it;
        const bool negated = line.front() == '!';
        if (negated) line.remove_prefix(1);
        const bool dir_only = line.back() == '/';
        if (dir_only) line.remove_suffix(1);
        const bool anchored = line.find('/') != std::string_view::npos;
        if (line.front() == '/') line.remove_prefix(1);
        if (dir_only && !is_dir) continue;
        const auto glob = glob::Glob::compile(line, glob::ignore_file_dialect());
        if (glob && glob->matches(anchored ? relative : name)) return negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
    }
    return IgnoreMatch::None;
}

TEST(IgnoreRulesIndex, AgreesWithTryingEveryRule) {
    const std::vector<std::string> lines = {
        "*.log", "!keep.log", "build/", "/dist", "docs/*.md", "a", "*a", "?b", "[ab]c", "x*", "*.tar.gz",
        "!*.gz", "**/deep/file.rs", "src/**", "!src/main.rs", "\xC3\xA9t\xC3\xA9", "*\xC3\xA9", "na\\*me",
        "trail*", "*/nested", "é*", "data[0-9]", "!data7", "*.LOG", "\xff.bin", "**/*.pyc", "cache/**/tmp",
    };
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    const IgnoreRules rules = IgnoreRules::parse(text);
    const char* paths[] = {
        "app.log", "keep.log", "sub/keep.log", "build", "sub/build", "dist", "sub/dist", "docs/a.md",
        "docs/sub/a.md", "a", "ba", "ab", "cb", "bc", "xray", "x", "f.tar.gz", "f.gz", "deep/file.rs",
        "p/deep/file.rs", "src/lib.rs", "src/main.rs", "\xC3\xA9t\xC3\xA9", "caf\xC3\xA9", "na*me", "name",
        "trailing", "q/nested", "nested", "data5", "data7", "X.LOG", "\xff.bin", "m/n.pyc", "cache/x/tmp",
        "cache/tmp", "", "z",
    };
    for (const char* path : paths) {
        for (bool is_dir : {false, true}) {
            EXPECT_EQ(rules.match(path, is_dir), reference_match(lines, path, is_dir)) << path << " dir " << is_dir;
        }
    }
}

TEST(IgnoreRulesIndex, HundredsOfThousandsOfRulesCostAPathLittle) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "*a*a*a*a*a*a*a*a*a*a*a*a*b" + std::to_string(i) + "\n";
    text += "*a7\n";
    const IgnoreRules rules = IgnoreRules::parse(text);
    ASSERT_EQ(rules.size(), 200001u);
    const std::string name(100, 'a');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        const std::string path = name + std::to_string(i % 10);
        EXPECT_EQ(rules.match(path, false), i % 10 == 7 ? IgnoreMatch::Ignore : IgnoreMatch::None) << path;
    }
    // Trying every rule took minutes for such a table; a few lookups take milliseconds.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

}  // namespace
}  // namespace tarvelline::scanner

/*
 * Tests glob compilation and matching in two dialects and checks that a set of globs agrees with
 * the globs tested one by one. In the default path dialect a pattern must match the whole text,
 * `*` and `?` cross '/', `?` takes one UTF-8 character, and '\' is literal. The ignore-file
 * dialect keeps wildcards within one component and adds escapes, `[^...]` and character classes.
 * Further tests cover compile errors with character positions, inputs that could make matching
 * slow, and bytes that are not UTF-8.
 */
#include "glob/glob.hpp"

#include <random>

#include "glob/glob_set.hpp"

#include <gtest/gtest.h>

namespace tarvelline::glob {
namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool expected;
};

// If compiling fails, that counts as a test failure and the result is false, so the optional is
// never dereferenced empty.
bool path_match(const char* pattern, const char* text) {
    auto g = Glob::compile(pattern);
    EXPECT_TRUE(g.has_value()) << pattern;
    return g && g->matches(text);
}

// Same as path_match, but compiles with ignore_file_dialect.
bool ignore_match(const char* pattern, const char* text) {
    auto g = Glob::compile(pattern, ignore_file_dialect());
    EXPECT_TRUE(g.has_value()) << pattern;
    return g && g->matches(text);
}

// Matching is case-sensitive ("*.png" does not match "LOGO.PNG") and tied to both ends ("*.min.js"
// does not match "app.min.js.map"). A pattern without '/' still matches deep paths because `*`
// crosses '/'.
TEST(GlobPathDialect, MatchesWholeTextWithSlashCrossingWildcards) {
    const Case cases[] = {
        {"*.min.js", "static/js/app.min.js", true},
        {"*.min.js", "app.min.js.map", false},
        {"*.png", "LOGO.PNG", false},
        {"*.png", "a/b/c.png", true},
        {"?", "/", true},
        {"a?c", "a/c", true},
        {"a?c", "abbc", false},
        {"?", "\xC3\xA9", true},  // one character, two bytes
        {"??", "\xC3\xA9", false},
        {"*~", "notes.txt~", true},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "any/thing", true},
        {"npm-debug.log*", "npm-debug.log.1", true},
        {"npm-debug.log*", "x/npm-debug.log", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*.generated.*", "src/gen/api.generated.ts", true},
        {"*.generated.*", "generated.ts", false},
        {".env.*", ".env.local", true},
        {".env.*", "web/.env.local", false},
        {"pre*suf", "pre-x/y-suf", true},
        {"pre*suf", "presuf", true},
        {"pre*suf", "presu", false},
        // leading dots are ordinary characters
        {"*", ".hidden", true},
        {"*.js", ".eslintrc.js", true},
    };
    for (const Case& c : cases) EXPECT_EQ(path_match(c.pattern, c.text), c.expected) << c.pattern << " ~ " << c.text;
}

TEST(GlobPathDialect, RecursiveWildcardsCoverWholeComponents) {
    const Case cases[] = {
        {"node_modules/**", "node_modules/react/index.js", true},
        {"node_modules/**", "web/node_modules/react/index.js", false},
        {"node_modules/**", "node_modules", false},
        {"**/test/**", "test/a.py", true},
        {"**/test/**", "src/test/a.py", true},
        {"**/test/**", "src/latest/a.py", false},
        {"**/test/**", "xtest/a.py", false},
        {"**/conftest.py", "conftest.py", true},
        {"**/conftest.py", "a/b/conftest.py", true},
        {"**/conftest.py", "a/bconftest.py", false},
        {"**/test_*.*", "src/test_utils/util.py", true},  // '*' crosses '/'
        {"**/*_test/**", "pkg/unit_test/x.go", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"a/**/b", "ab", false},
        {"**", "", true},
        {"**", "a/b/c", true},
        {"**/", "a/b", true},
        {"a/**/**/b", "a/b", true},
        {"x/**/y/**", "x/1/y/2/3", true},
    };
    for (const Case& c : cases) EXPECT_EQ(path_match(c.pattern, c.text), c.expected) << c.pattern << " ~ " << c.text;
}

// A ']' right after '[' or '[!' is a member, not the closing bracket. A trailing '-' is literal.
TEST(GlobPathDialect, BracketExpressions) {
    const Case cases[] = {
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "bx", false},
        {"[]]", "]", true},       // ']' first is a member
        {"[!]]x", "ax", true},
        {"[!]]x", "]x", false},
        {"[a-]", "-", true},
        {"a[/]b", "a/b", true},   // brackets may match '/'
        {"[*]", "*", true},       // metacharacters quoted by brackets
        {"[*]", "a", false},
        {"\\*", "\\x", true},     // no escapes: '\' is literal, '*' a wildcard
    };
    for (const Case& c : cases) EXPECT_EQ(path_match(c.pattern, c.text), c.expected) << c.pattern << " ~ " << c.text;
}

TEST(GlobPathDialect, ReportsCompileErrorsWithPosition) {
    struct Bad {
        const char* pattern;
        std::size_t pos;
        const char* message;
    };
    const char* wild = "wildcards are either regular `*` or recursive `**`";
    const char* rec = "recursive wildcards must form a single path component";
    const char* range = "invalid range pattern";
    // Each error position counts characters. A run of three stars is reported at the third star,
    // and a `**` mixed with other text in a component is reported where that component starts, or
    // at the stray text for "**a".
    const Bad cases[] = {
        {"a***", 3, wild}, {"***", 2, wild}, {"a**", 0, rec},   {"**a", 2, rec},
        {"a/**b", 4, rec}, {"[a", 0, range}, {"x[!]", 1, range}, {"[]", 0, range},
        {"\xC3\xA9[", 1, range},  // positions count characters, not bytes
    };
    for (const Bad& b : cases) {
        GlobError err;
        // The empty braces select the default options. The third argument receives the error
        // details.
        EXPECT_FALSE(Glob::compile(b.pattern, {}, &err).has_value()) << b.pattern;
        EXPECT_EQ(err.pos, b.pos) << b.pattern;
        EXPECT_EQ(err.message, b.message) << b.pattern;
    }
}

// Here `*`, `?` and brackets never match '/'. Only a `**` that fills a whole component crosses it.
// A `**` inside other text, as in "a**b", acts as a single `*`.
TEST(GlobIgnoreDialect, WildcardsStopAtSlash) {
    const Case cases[] = {
        {"*.o", "a.o", true},
        {"*.o", "d/a.o", false},
        {"a?c", "a/c", false},
        {"a[/]c", "a/c", false},
        {"doc/*.txt", "doc/a.txt", true},
        {"doc/*.txt", "doc/x/a.txt", false},
        {"doc/**/*.txt", "doc/x/y/a.txt", true},
        {"doc/**/*.txt", "doc/a.txt", true},
        {"**/foo", "foo", true},
        {"**/foo", "a/b/foo", true},
        {"foo/**", "foo/a/b", true},
        {"foo/**", "foo", false},
        {"a**b", "axxb", true},     // not a whole component: a plain '*'
        {"a**b", "ax/xb", false},
        {"\\*", "*", true},         // escapes
        {"\\*", "x", false},
        {"\\#x", "#x", true},
        {"[^a]", "b", true},
        {"[^a]", "a", false},
        {"[[:digit:]]x", "7x", true},
        {"[[:digit:]]x", "ax", false},
        {"[\\]]", "]", true},
        {"ab*", "ab/c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ignore_match(c.pattern, c.text), c.expected) << c.pattern << " ~ " << c.text;
    }
    // An unclosed bracket, a trailing backslash and an unknown class name fail to compile in this
    // dialect.
    EXPECT_FALSE(Glob::compile("[abc", ignore_file_dialect()).has_value());
    EXPECT_FALSE(Glob::compile("abc\\", ignore_file_dialect()).has_value());
    EXPECT_FALSE(Glob::compile("[[:nope:]]", ignore_file_dialect()).has_value());
}

TEST(GlobMatching, HostilePatternsStayFast) {
    // Many stars against a long near-miss: the matcher must not backtrack exponentially.
    std::string pattern;
    // Builds 40 "*a" groups and ends with "*b". The all-'a' text has no 'b', so every split must
    // fail, and naive backtracking would try exponentially many of them.
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(5000, 'a');
    for (GlobOptions opts : {GlobOptions{}, ignore_file_dialect()}) {
        auto g = Glob::compile(pattern, opts);
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->matches(text));
    }
    std::string nested;
    for (int i = 0; i < 30; ++i) nested += "**/a/";
    auto g = Glob::compile(nested + "**/b");
    ASSERT_TRUE(g);
    std::string path;
    for (int i = 0; i < 400; ++i) path += "a/";
    EXPECT_FALSE(g->matches(path + "c"));
    EXPECT_TRUE(g->matches(path + "b"));
}

// A byte that is not UTF-8 is matched as one unit: it matches itself and '?', but never a valid
// multi-byte character.
TEST(GlobMatching, InvalidUtf8BytesMatchThemselves) {
    EXPECT_TRUE(path_match("a\xFF" "b", "a\xFF" "b"));
    EXPECT_TRUE(path_match("a?b", "a\xFF" "b"));
    EXPECT_FALSE(path_match("a\xFF", "a\xC3\xBF"));
    EXPECT_TRUE(path_match("*\xFF", "x/\xFF"));
}

// A differential test: for random paths, matches_any on the set must equal the OR of matching each
// glob on its own.
TEST(GlobSet, AgreesWithMatchingEachGlob) {
    const std::vector<std::string> patterns = {
        "Cargo.lock", "**/conftest.py", "node_modules/**", "**/tests/**", "*.png", "*.min.js", "*.d.ts.map",
        "*~", ".env.*", "**/*_test.*", "a/**/b", "**/x/y", "[ab]*.c", "*.", "x/y/**", "**/q/r/**"};
    GlobSet set;
    std::vector<Glob> each;
    for (const std::string& p : patterns) {
        auto g = Glob::compile(p);
        ASSERT_TRUE(g) << p;
        set.add(*g);
        each.push_back(*g);
    }
    EXPECT_EQ(set.size(), patterns.size());
    const std::vector<std::string> parts = {"Cargo.lock", "conftest.py", "node_modules", "tests", "a.png", "png",
                                            "m.min.js", "x.d.ts.map", "map", "n~", ".env.x", "u_test.go", "a", "b",
                                            "x", "y", "q", "r", "b.c", "z.", ".png", "min.js"};
    // A fixed seed makes the 20000 generated paths the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string path;
        // Each path has 1 to 4 components, taken from parts, which are chosen to hit the patterns'
        // literal pieces.
        const int depth = 1 + static_cast<int>(rng() % 4);
        for (int d = 0; d < depth; ++d) {
            if (d) path += '/';
            path += parts[rng() % parts.size()];
        }
        bool expected = false;
        for (const Glob& g : each) expected = expected || g.matches(path);
        ASSERT_EQ(set.matches_any(path), expected) << path;
    }
}

}  // namespace
}  // namespace tarvelline::glob

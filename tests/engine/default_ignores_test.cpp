/*
 * Checks the default ignore tables and the filters built on them. Both tables must compile as
 * globs, and a table of paths pins which ones are dropped. apply_default_ignores filters a
 * repository's file list in place, and matches_ignore_patterns skips patterns that fail to
 * compile. The exclude filter treats each pattern as a plain, case-sensitive substring.
 */
#include "default_ignores/default_ignores.hpp"

#include <gtest/gtest.h>

#include "glob/glob.hpp"

namespace tarvelline::default_ignores {
namespace {

TEST(DefaultIgnores, TablesCompileCompletely) {
    // The counts are pinned, so adding or removing a pattern means updating these numbers.
    EXPECT_EQ(kDefaultIgnores.size(), 118u);
    EXPECT_EQ(kTestIgnores.size(), 25u);
    for (std::string_view p : kDefaultIgnores) EXPECT_TRUE(glob::Glob::compile(p).has_value()) << p;
    for (std::string_view p : kTestIgnores) {
        EXPECT_TRUE(p.starts_with("**/")) << p;
        EXPECT_TRUE(glob::Glob::compile(p).has_value()) << p;
    }
}

TEST(DefaultIgnores, WhichPathsAreDropped) {
    const std::pair<const char*, bool> cases[] = {
        // anchored at the root unless the pattern starts with a wildcard
        {"node_modules/react/index.js", true},
        {"web/node_modules/react/index.js", false},
        {"node_modules", false},
        {"package-lock.json", true},
        {"web/package-lock.json", false},
        {"Cargo.lock", true},
        {".env", true},
        {"web/.env", false},
        {".env.production", true},
        {".DS_Store", true},
        {"lcov.info", true},
        {"sub/lcov.info", false},
        // '*' crosses '/'
        {"src/gen/api.generated.ts", true},
        {"deep/dir/app.min.js", true},
        {"logs.d/run.log", true},
        {"notes.txt~", true},
        {"a/b/c.pyc", true},
        // test paths at any depth
        {"src/test_utils/util.py", true},
        {"integration/x/y.go", true},
        {"a/integration/b.rs", true},
        {"conftest.py", true},
        {"pkg/conftest.py", true},
        {"src/foo_test.go", true},
        {"web/App.test.tsx", true},
        {"web/App.stories.tsx", true},
        {"pkg/unit_test/x.go", true},
        {"tests/a.py", true},
        {"src/latest/a.py", false},
        // case matters
        {"Tests/unit.py", false},
        {"LOGO.PNG", false},
        {"logo.png", true},
        {"Cargo.LOCK", false},
        // kept
        {"src/main.rs", false},
        {"README.md", false},
        {"contest.py", false},
        {"build.rs", false},
        {"src/build/x.c", false},
    };
    // is_default_ignored sees each relative path exactly as written, with no case folding.
    for (const auto& [path, dropped] : cases) EXPECT_EQ(is_default_ignored(path), dropped) << path;
}

TEST(DefaultIgnores, ApplyKeepsOrderAndMetadata) {
    model::Repository repo;
    // yarn.lock and tests/c.py are dropped, and the three others keep their relative order.
    for (const char* p : {"src/a.rs", "yarn.lock", "b.md", "tests/c.py", "z.rs"}) {
        model::RepoFile f;
        f.relative_path = p;
        repo.files.push_back(f);
    }
    repo.metadata.total_files = 5;
    apply_default_ignores(repo);
    ASSERT_EQ(repo.files.size(), 3u);
    EXPECT_EQ(repo.files[0].relative_path, "src/a.rs");
    EXPECT_EQ(repo.files[1].relative_path, "b.md");
    EXPECT_EQ(repo.files[2].relative_path, "z.rs");
    // total_files still reads 5, because the filter changes the file list and not the metadata.
    EXPECT_EQ(repo.metadata.total_files, 5u);
}

TEST(DefaultIgnores, ApplyOnLongListsMatchesPerFileDecision) {
    model::Repository repo;
    std::vector<std::string> expected;
    // i % 3 == 0 puts 1667 of the 5000 files under dist/, and those are dropped; the remaining
    // 3333 must keep their original order.
    for (int i = 0; i < 5000; ++i) {
        model::RepoFile f;
        f.relative_path = (i % 3 == 0) ? "dist/f" + std::to_string(i) + ".js" : "src/f" + std::to_string(i) + ".js";
        if (i % 3 != 0) expected.push_back(f.relative_path);
        repo.files.push_back(std::move(f));
    }
    apply_default_ignores(repo);
    ASSERT_EQ(repo.files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(repo.files[i].relative_path, expected[i]);
}

TEST(DefaultIgnores, MatchesIgnorePatternsSkipsBadPatterns) {
    const std::vector<std::string> patterns = {"a***", "[x", "**/keep/**"};
    EXPECT_TRUE(matches_ignore_patterns("x/keep/y", patterns));
    EXPECT_FALSE(matches_ignore_patterns("a***", patterns));
    EXPECT_FALSE(matches_ignore_patterns("anything", std::vector<std::string>{}));
}

TEST(ExcludeFilter, PlainSubstrings) {
    // is_not_excluded is true when the path contains none of the patterns: "test" hits inside
    // "latest", "" is in every path, '*' is a literal character, and "Test" misses "test".
    const std::vector<std::string> test = {"test"};
    EXPECT_FALSE(is_not_excluded(test, "src/latest/a.py"));
    EXPECT_FALSE(is_not_excluded(test, "test/a.py"));
    EXPECT_TRUE(is_not_excluded(test, "src/a.py"));
    EXPECT_FALSE(is_not_excluded(std::vector<std::string>{""}, "anything"));
    EXPECT_TRUE(is_not_excluded(std::vector<std::string>{}, "anything"));
    EXPECT_TRUE(is_not_excluded(std::vector<std::string>{"*.py"}, "a.py"));
    EXPECT_FALSE(is_not_excluded(std::vector<std::string>{"*.py"}, "a/*.py"));
    EXPECT_TRUE(is_not_excluded(std::vector<std::string>{"Test"}, "test/a.py"));

    std::vector<model::RepoFile> files(3);
    files[0].relative_path = "a/test.py";
    files[1].relative_path = "b.py";
    files[2].relative_path = "c/contest.py";
    // a/test.py and c/contest.py both contain "test" and are removed in place.
    filter_excluded_files(files, test);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].relative_path, "b.py");
}

}  // namespace
}  // namespace tarvelline::default_ignores

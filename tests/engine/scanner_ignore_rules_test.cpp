/*
 * Checks how IgnoreRules parses gitignore-style text and classifies a path as None, Ignore or
 * Whitelist, and how parse_excludes_file_setting reads core.excludesFile from git config text.
 * Each case goes through expect_matches, which parses the rule text once and compares the match
 * for each path, flagged as file or directory, with the expected result.
 */
#include "scanner/ignore_rules.hpp"

#include <gtest/gtest.h>

#include "scanner/git_excludes.hpp"

namespace tarvelline::scanner {
namespace {

struct Case {
    const char* path;
    bool is_dir;
    IgnoreMatch expected;
};

void expect_matches(const char* file, std::initializer_list<Case> cases) {
    const IgnoreRules rules = IgnoreRules::parse(file);
    for (const Case& c : cases) {
        // The results are compared as ints, and a failure message carries the full rule text and
        // the path.
        EXPECT_EQ(static_cast<int>(rules.match(c.path, c.is_dir)), static_cast<int>(c.expected))
            << "rules:\n" << file << "\npath: " << c.path << (c.is_dir ? " (dir)" : "");
    }
}

constexpr auto None = IgnoreMatch::None;
constexpr auto Ignore = IgnoreMatch::Ignore;
constexpr auto Keep = IgnoreMatch::Whitelist;

TEST(IgnoreRules, UnanchoredRulesMatchNamesAtAnyDepth) {
    expect_matches("*.log\nbuild\n", {
        {"a.log", false, Ignore},
        {"deep/dir/a.log", false, Ignore},
        {"a.log.txt", false, None},
        {"build", true, Ignore},
        {"src/build", false, Ignore},
        {"builder", true, None},
    });
}

TEST(IgnoreRules, SlashAnchorsToTheFilesDirectory) {
    expect_matches("/top.txt\ndoc/*.md\nsrc/**/gen\n", {
        {"top.txt", false, Ignore},
        {"sub/top.txt", false, None},
        {"doc/a.md", false, Ignore},
        {"doc/x/a.md", false, None},
        {"x/doc/a.md", false, None},
        {"src/gen", true, Ignore},
        {"src/a/b/gen", false, Ignore},
    });
}

TEST(IgnoreRules, TrailingSlashMeansDirectoriesOnly) {
    expect_matches("out/\n/cache/\n", {
        {"out", true, Ignore},
        {"out", false, None},
        {"a/out", true, Ignore},
        {"cache", true, Ignore},
        {"a/cache", true, None},
    });
}

TEST(IgnoreRules, LastMatchingRuleDecidesAndNegationWhitelists) {
    expect_matches("*.txt\n!keep.txt\nkeep.txt.bak\n", {
        {"a.txt", false, Ignore},
        {"keep.txt", false, Keep},
        {"d/keep.txt", false, Keep},
        {"other", false, None},
    });
    // With the order reversed, the later *.txt rule overrides the earlier negation, so keep.txt
    // ends up ignored.
    expect_matches("!keep.txt\n*.txt\n", {{"keep.txt", false, Ignore}});
}

TEST(IgnoreRules, CommentsBlanksEscapesAndSpaces) {
    // A trailing carriage return is dropped and unescaped trailing spaces are trimmed, while a
    // backslash keeps a space or makes # and ! literal.
    expect_matches("# comment\n\n\\#hash\n\\!bang\ntrail   \nesc\\ \n  lead\nwin\r\n", {
        {"# comment", false, None},
        {"#hash", false, Ignore},
        {"!bang", false, Ignore},
        {"trail", false, Ignore},
        {"trail   ", false, None},
        {"esc ", false, Ignore},
        {"esc", false, None},
        {"  lead", false, Ignore},  // leading spaces are part of the pattern
        {"win", false, Ignore},
    });
}

TEST(IgnoreRules, DoubleStarForms) {
    expect_matches("**/logs\nabc/**\na/**/z\n", {
        {"logs", true, Ignore},
        {"x/y/logs", false, Ignore},
        {"abc/q", false, Ignore},
        {"abc/q/r", true, Ignore},
        {"abc", true, None},
        {"a/z", false, Ignore},
        {"a/1/2/z", false, Ignore},
    });
}

TEST(IgnoreRules, BadLinesAreSkippedAndMatchingIsCaseSensitive) {
    // Of the four lines only real yields a rule: the unclosed bracket, the lone slash and the lone
    // bang are dropped, so size() is one.
    const IgnoreRules rules = IgnoreRules::parse("[unclosed\n/\n!\nreal\n");
    EXPECT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.match("real", false), Ignore);
    EXPECT_EQ(rules.match("Real", false), None);
    // A leading UTF-8 byte order mark is stripped before the first rule.
    EXPECT_EQ(IgnoreRules::parse("\xEF\xBB\xBF" "bom\n").match("bom", false), Ignore);
}

TEST(GitExcludes, ReadsCoreExcludesFileFromConfigText) {
    // A leading ~ expands against the home directory passed as the second argument.
    EXPECT_EQ(parse_excludes_file_setting("[core]\n\texcludesFile = ~/.gitignore_global\n", "/home/u"),
              "/home/u/.gitignore_global");
    // Section and key names match regardless of case, a quoted value keeps its space, and text
    // after ; is dropped.
    EXPECT_EQ(parse_excludes_file_setting("[Core]\nEXCLUDESFILE=\"/a b/ignore\" ; note\n", "/h"), "/a b/ignore");
    // Only the plain core section counts; the same key under user or under a core subsection is
    // ignored.
    EXPECT_EQ(parse_excludes_file_setting("[user]\nexcludesfile = /x\n[core \"sub\"]\nexcludesfile = /y\n", "/h"),
              std::nullopt);
    // With a repeated key the last value wins, and # also starts a trailing comment.
    EXPECT_EQ(parse_excludes_file_setting("[core]\nexcludesfile = /a\nexcludesfile = /b # c\n", "/h"), "/b");
}

}  // namespace
}  // namespace tarvelline::scanner

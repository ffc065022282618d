/*
 * Tests the Markdown formatter and its helpers: cell escaping, Mermaid node ids, the file tree and
 * numbered file bodies. body_of renders a one-file repository and cuts out the text between the
 * first ```text fence and the last closing fence, so body tests compare only the numbered lines.
 * Document tests look for exact fragments. These fix which sections appear with and without a map
 * and how the tables are laid out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/markdown_formatter.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::model::Repository;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search restarts one byte after each hit, so overlapping hits are counted too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string body_of(const std::string& content) {
    Repository repo;
    repo.name = "r";
    repo.files.push_back(file("a.txt", "text", content, 0.5f, 0));
    const std::string doc = MarkdownFormatter{}.format(repo);
    const std::string open = "```text\n";
    const auto start = doc.find(open) + open.size();
    return doc.substr(start, doc.rfind("```\n\n") - start);
}

TEST(OutputMarkdown, GoldenDocumentWithMap) {
    output_test::expect_golden(MarkdownFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.md");
}

TEST(OutputMarkdown, DocumentWithoutMapLeavesOutTheMapSections) {
    const std::string doc = MarkdownFormatter{}.format(demo_repository());
    EXPECT_EQ(doc.find("## Repository Map"), std::string::npos);
    EXPECT_EQ(doc.find("### Module Dependencies"), std::string::npos);
    EXPECT_NE(doc.find("\n\n## Project Structure\n"), std::string::npos);
    // 1003 is the demo's claude total, the count a default MarkdownFormatter shows.
    EXPECT_TRUE(doc.starts_with("# Repository: demo\n\n> **Files**: 5 | **Lines**: 120 | **Tokens**: 1003\n\n## Overview\n"));
}

TEST(OutputMarkdown, LanguagesTableNeedsTwoLanguages) {
    Repository repo;
    repo.name = "r";
    repo.metadata.total_files = 3;
    repo.metadata.languages = {{"python", 3, 0, 100.0f}};
    // With one language there is only a Primary Language row and no Languages table. The table
    // appears from two languages on, with percentages to one decimal, so 66.66667 shows as 66.7%.
    std::string doc = MarkdownFormatter{}.format_with_map(repo, {});
    EXPECT_NE(doc.find("| Lines | 0 |\n| Primary Language | python |\n\n## Repository Map"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("### Languages"), std::string::npos);

    repo.metadata.languages = {{"python", 2, 0, 66.66667f}, {"c", 1, 0, 33.333332f}};
    doc = MarkdownFormatter{}.format_with_map(repo, {});
    EXPECT_NE(doc.find("| Primary Language | python |\n\n### Languages\n\n| Language | Files | Percentage |\n"
                       "|----------|-------|------------|\n| python | 2 | 66.7% |\n| c | 1 | 33.3% |\n\n"),
              std::string::npos)
        << doc;

    repo.metadata.languages.clear();
    // With no languages, a framework takes the same row position.
    repo.metadata.framework = "axum";
    doc = MarkdownFormatter{}.format_with_map(repo, {});
    EXPECT_NE(doc.find("| Lines | 0 |\n| Framework | axum |\n\n## Repository Map"), std::string::npos) << doc;
}

TEST(OutputMarkdown, KeySymbolTableShowsAtMostFifteenRows) {
    tarvelline::repomap::RepoMap map;
    // Forty symbols with rank i, of which only the first fifteen reach the table.
    for (std::uint32_t i = 1; i <= 40; ++i) {
        tarvelline::repomap::RankedSymbol s;
        s.name = "sym" + std::to_string(i);
        s.kind = "function";
        s.file = "a.rs";
        s.line = i;
        s.rank = i;
        map.key_symbols.push_back(s);
    }
    const std::string doc = MarkdownFormatter{}.format_with_map(Repository{}, map);
    EXPECT_EQ(count_of(doc, " | function | a.rs | "), 15u);
    // Row 15 ends with an empty Summary cell, since no summary was set.
    EXPECT_NE(doc.find("| 15 | `sym15` | function | a.rs | 15 |  |\n\n"), std::string::npos);
    EXPECT_EQ(doc.find("sym16"), std::string::npos);

    const std::string empty = MarkdownFormatter{}.format_with_map(Repository{}, {});
    // An empty map still writes the table header and its separator.
    EXPECT_NE(empty.find("| Rank | Symbol | Type | File | Line | Summary |\n"
                         "|------|--------|------|------|------|---------|\n\n## Project Structure"),
              std::string::npos);
}

TEST(OutputMarkdown, CellEscape) {
    // A pipe is escaped, a newline becomes a space, and both ends are trimmed.
    EXPECT_EQ(escape_markdown_cell("a | b\nc "), "a \\| b c");
    // Only the newline of \r\n turns into a space; the carriage return stays between x and y.
    EXPECT_EQ(escape_markdown_cell("\n x\r\ny \t"), "x\r y");
    EXPECT_EQ(escape_markdown_cell("\xc2\xa0wide\xe3\x80\x80"), "wide");  // Unicode white space
    EXPECT_EQ(escape_markdown_cell(""), "");
}

TEST(OutputMarkdown, MermaidIdsAndGraph) {
    // Hyphen and dot become underscores, while slash and space are kept.
    EXPECT_EQ(make_mermaid_node_id("my-lib.core"), "my_lib_core");
    EXPECT_EQ(make_mermaid_node_id("src/utils"), "src/utils");
    EXPECT_EQ(make_mermaid_node_id("a b"), "a b");
    tarvelline::repomap::RepoMap map;
    map.module_graph.edges = {{"my-lib.core", "src/utils", 3}};
    const std::string doc = MarkdownFormatter{}.format_with_map(Repository{}, map);
    // The label in brackets keeps the original module name.
    EXPECT_NE(doc.find("### Module Dependencies\n\n```mermaid\ngraph LR\n"
                       "    my_lib_core[\"my-lib.core\"] --> src/utils[\"src/utils\"]\n```\n\n"),
              std::string::npos);
    map.module_graph.edges.clear();
    map.module_graph.nodes = {{"src", 1, 1}};
    // Nodes without edges produce no dependency section.
    EXPECT_EQ(MarkdownFormatter{}.format_with_map(Repository{}, map).find("Module Dependencies"), std::string::npos);
}

TEST(OutputMarkdown, FileTree) {
    const auto tree = [](std::vector<std::string_view> paths) {
        std::string out;
        append_file_tree(out, std::move(paths));
        return out;
    };
    // Entries sort by the raw path bytes and nest two spaces per directory level.
    EXPECT_EQ(tree({"a/c.rs", "a/b/y.rs", "a/b/x.rs"}),
              "\xF0\x9F\x93\x81 a\n  \xF0\x9F\x93\x81 b\n    \xF0\x9F\x93\x84 x.rs\n    \xF0\x9F\x93\x84 y.rs\n"
              "  \xF0\x9F\x93\x84 c.rs\n");
    // Bytewise order: upper case before lower case, "-" before "/".
    EXPECT_EQ(tree({"b", "B", "a-b/x", "a/x"}),
              "\xF0\x9F\x93\x84 B\n\xF0\x9F\x93\x81 a-b\n  \xF0\x9F\x93\x84 x\n\xF0\x9F\x93\x81 a\n  \xF0\x9F\x93\x84 x\n"
              "\xF0\x9F\x93\x84 b\n");
    // Duplicate paths give a single entry.
    EXPECT_EQ(tree({"x", "x"}), "\xF0\x9F\x93\x84 x\n");
    EXPECT_EQ(tree({}), "");
}

TEST(OutputMarkdown, FileBodies) {
    // Numbers are right-aligned in four columns, and the final newline adds no extra line.
    EXPECT_EQ(body_of("a\nb\nc\n"), "   1 a\n   2 b\n   3 c\n");
    EXPECT_EQ(body_of("a\r\nb"), "   1 a\n   2 b\n");
    EXPECT_EQ(body_of(""), "");
    // Once lines carry a digits-colon prefix, that number replaces the count and the colon is
    // dropped. A line without one, like name: app, gets blank padding.
    EXPECT_EQ(body_of("8080: web\nname: app\n12:x\n"), "8080  web\n     name: app\n  12 x\n");
    EXPECT_EQ(body_of("+5:x\n"), "   5 x\n");
    // A minus sign, or letters after the digits, stop the prefix from counting, so the line gets
    // sequence number 1 and keeps its text.
    EXPECT_EQ(body_of("-5:x\n"), "   1 -5:x\n");
    EXPECT_EQ(body_of("5a:x\n"), "   1 5a:x\n");
    std::string long_content;
    for (int i = 0; i < 10000; ++i) long_content += "y\n";
    // 10000 is wider than four columns and is printed in full without padding.
    EXPECT_TRUE(body_of(long_content).ends_with("9999 y\n10000 y\n"));

    Repository repo;
    repo.files.push_back(file("a.txt", "text", "a\nb\n", 0.5f, 0));
    MarkdownFormatter raw;
    raw.show_line_numbers = false;
    // With numbers off, the raw content is written and one more newline comes before the fence.
    EXPECT_NE(raw.format(repo).find("```text\na\nb\n\n```\n"), std::string::npos);
}

TEST(OutputMarkdown, FileWithoutLanguageOrContent) {
    Repository repo;
    repo.files.push_back(file("LICENSE", std::nullopt, "", 0.5f, 0));
    repo.files.push_back(file("bin/blob", std::nullopt, std::nullopt, 0.5f, 0));
    const std::string doc = MarkdownFormatter{}.format(repo);
    // Empty content still gets an empty fence, and a missing language shows as unknown.
    EXPECT_NE(doc.find("### LICENSE\n\n> **Tokens**: 3 | **Language**: unknown\n\n```\n```\n\n"), std::string::npos);
    // A file with no content gets no section, but it stays in the tree.
    EXPECT_EQ(doc.find("### bin/blob"), std::string::npos);
    EXPECT_NE(doc.find("\xF0\x9F\x93\x84 blob\n"), std::string::npos);  // still in the tree
}

}  // namespace

/*
 * Checks the TOON formatter and its quoting helper: a golden document, when toon_quote wraps a
 * value in double quotes, and the exact metadata, map and files blocks. format() leaves out the
 * second header comment and the repository_map block, while format_with_map() writes that block
 * even for an empty map. files_section() packs one file and returns the document from "files:"
 * onward, so line-mode cases compare only that tail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/toon_formatter.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::model::Repository;

std::string files_section(const std::string& content) {
    Repository repo;
    repo.files.push_back(file("a.txt", "text", content, 0.5f, 0));
    ToonFormatter formatter;
    // The index is switched off so that the document holds no file_index block ahead of the files
    // section.
    formatter.include_file_index = false;
    const std::string doc = formatter.format(repo);
    return doc.substr(doc.find("files:\n"));
}

TEST(OutputToon, GoldenDocumentWithMap) {
    output_test::expect_golden(ToonFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.toon");
}

TEST(OutputToon, Quote) {
    // Quotes are needed for empty text, leading or trailing spaces, lowercase true/false/null,
    // anything read as a decimal or float number (including NaN and infinities), and text holding
    // ',', ':', '|' or a character that needs an escape. Text that only looks numeric, such as
    // "1e", "0x10" or "1_000", stays bare, as do "-x" and "[x]".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {" a", "\" a\""},
        {"a ", "\"a \""},
        {"a b", "a b"},
        {"true", "\"true\""},
        {"false", "\"false\""},
        {"null", "\"null\""},
        {"True", "True"},
        {"42", "\"42\""},
        {"+7", "\"+7\""},
        {"-2.5e-3", "\"-2.5e-3\""},
        {"1E9", "\"1E9\""},
        {"1.", "\"1.\""},
        {".5", "\".5\""},
        {".", "."},
        {"1e", "1e"},
        {"e5", "e5"},
        {"1e+", "1e+"},
        {"NaN", "\"NaN\""},
        {"-inf", "\"-inf\""},
        {"Infinity", "\"Infinity\""},
        {"infinit", "infinit"},
        {"0x10", "0x10"},
        {"1_000", "1_000"},
        {"a,b", "\"a,b\""},
        {"a:b", "\"a:b\""},
        {"a|b", "\"a|b\""},
        {"-x", "-x"},
        {"[x]", "[x]"},
        {"src/main.rs", "src/main.rs"},
        {"a\\b", "\"a\\\\b\""},
        {"a\tb", "\"a\\tb\""},
        {"a\nb\r", "\"a\\nb\\r\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"\\n", "\"\\\\n\""},
    };
    // Inside quotes, backslash, tab, LF, CR and the double quote each become a two-character
    // backslash escape.
    for (const auto& [text, quoted] : cases) EXPECT_EQ(toon_quote(text), quoted) << text;
}

TEST(OutputToon, EmptyRepository) {
    Repository repo;
    repo.name = "demo";
    // With an empty map the block still writes a zero token budget and an empty summary literal
    // before the files section.
    EXPECT_EQ(ToonFormatter{}.format_with_map(repo, {}),
              "# Tarvelline Repository Context (TOON format)\n"
              "# Format: https://github.com/toon-format/spec\n"
              "\n"
              "metadata:\n"
              "  name: demo\n"
              "  files: 0\n"
              "  lines: 0\n"
              "  tokens: 0\n"
              "\n"
              "repository_map:\n"
              "  token_budget: 0\n"
              "  summary: |\n"
              "\n"
              "files:\n");
    EXPECT_EQ(ToonFormatter{}.format(repo),
              "# Tarvelline Repository Context (TOON format)\n"
              "\n"
              "metadata:\n"
              "  name: demo\n"
              "  files: 0\n"
              "  lines: 0\n"
              "  tokens: 0\n"
              "\n"
              "files:\n");
}

TEST(OutputToon, MetadataBlocks) {
    Repository repo;
    repo.name = "a:b";
    repo.metadata.description = "x, y";
    repo.metadata.branch = "main";
    repo.metadata.commit = "abc123";
    // The tie 12.25 is written as 12.2, with one decimal place.
    repo.metadata.languages = {{"rust", 1, 0, 12.25f}};
    // The blank line keeps the two-space block indent, and the trailing CRLF adds no extra line.
    repo.metadata.directory_structure = "src/\n\n  a.rs\r\n";
    // Dependencies follow the same quoting rule as other values, so "true" is written in quotes.
    repo.metadata.external_dependencies = {"serde", "true"};
    // A file without content still gets an index row; importance 0.9 is labelled critical, and the
    // ':' in its path forces quotes.
    repo.files.push_back(file("dir:x/a.rs", "rust", std::nullopt, 0.9f, 0));
    // The files, lines and tokens figures come from the metadata, not from the packed files, so
    // one packed file still shows files: 0.
    EXPECT_EQ(ToonFormatter{}.format(repo),
              "# Tarvelline Repository Context (TOON format)\n"
              "\n"
              "metadata:\n"
              "  name: a:b\n"
              "  files: 0\n"
              "  lines: 0\n"
              "  tokens: 0\n"
              "  description: \"x, y\"\n"
              "  branch: main\n"
              "  commit: abc123\n"
              "\n"
              "languages[1]{name,files,percentage}:\n"
              "  rust,1,12.2\n"
              "\n"
              "directory_structure: |\n"
              "  src/\n"
              "  \n"
              "    a.rs\n"
              "\n"
              "dependencies[2]:\n"
              "  serde\n"
              "  \"true\"\n"
              "\n"
              "file_index[1]{path,tokens,importance}:\n"
              "  \"dir:x/a.rs\",3,critical\n"
              "\n"
              "files:\n");
}

TEST(OutputToon, LineModes) {
    // Each line is indented two spaces and prefixed with its number and a colon.
    EXPECT_EQ(files_section("a\nb\n"), "files:\n- a.txt|text|3:\n  1:a\n  2:b\n");
    // A first line that starts with digits and a colon switches on kept-number mode: a leading '+'
    // is dropped, and lines without a number are written bare.
    EXPECT_EQ(files_section("12:x\nplain\n+7:y\n"), "files:\n- a.txt|text|3:\n  12:x\n  plain\n  7:y\n");
    // Digits after the colon do not count, so counting mode stays and the whole line follows "1:".
    EXPECT_EQ(files_section("a:1\n"), "files:\n- a.txt|text|3:\n  1:a:1\n");
    // An empty number before the colon also leaves counting mode in force.
    EXPECT_EQ(files_section(":x\n"), "files:\n- a.txt|text|3:\n  1::x\n");
    // Empty content writes only the banner line.
    EXPECT_EQ(files_section(""), "files:\n- a.txt|text|3:\n");
    // CRLF endings are stripped, and the blank middle line keeps its number with nothing after the
    // colon.
    EXPECT_EQ(files_section("a\r\n\r\nb"), "files:\n- a.txt|text|3:\n  1:a\n  2:\n  3:b\n");

    Repository repo;
    repo.files.push_back(file("x y.txt", std::nullopt, "12:a\nb\n", 0.5f, 0));
    ToonFormatter raw;
    raw.show_line_numbers = false;
    // With numbering off, lines are written as they are, even ones starting with a number; a
    // missing language shows as '?', and a space in the path needs no quotes.
    EXPECT_TRUE(raw.format(repo).ends_with("files:\n- x y.txt|?|3:\n  12:a\n  b\n"));
}

TEST(OutputToon, SymbolRowsAndModules) {
    tarvelline::repomap::RepoMap map;
    // Summary lines go under the block literal with four spaces each; the blank line keeps its
    // indent and the trailing newline adds no line.
    map.summary = "line one\n\nline three\n";
    tarvelline::repomap::RankedSymbol s;
    s.name = "new";
    s.kind = "method";
    s.file = "src/a,b.rs";
    s.line = 3;
    s.rank = 1;
    map.key_symbols.push_back(s);
    s.name = "true";
    s.summary = "Does x: y";
    s.rank = 2;
    map.key_symbols.push_back(s);
    map.module_graph.nodes = {{"src", 2, 10}, {"42", 1, 1}};
    // Rows quote the comma in the file, the word true in the name and the colon in the summary; a
    // missing summary becomes an empty quoted string, and the module name "42" is quoted as a
    // number.
    const std::string doc = ToonFormatter{}.format_with_map(Repository{}, map);
    EXPECT_NE(doc.find("repository_map:\n"
                       "  token_budget: 0\n"
                       "  summary: |\n"
                       "    line one\n"
                       "    \n"
                       "    line three\n"
                       "  symbols[2]{name,type,file,line,rank,summary}:\n"
                       "    new,method,\"src/a,b.rs\",3,1,\"\"\n"
                       "    \"true\",method,\"src/a,b.rs\",3,2,\"Does x: y\"\n"
                       "  modules[2]{name,files,tokens}:\n"
                       "    src,2,10\n"
                       "    \"42\",1,1\n"
                       "\n"
                       "files:\n"),
              std::string::npos)
        << doc;
}

}  // namespace

/*
 * Checks the YAML text that YamlFormatter::format_with_map builds from a Repository and a RepoMap,
 * and the two helpers it rests on: append_yaml_scalar, which writes a value bare or double-quoted,
 * and literal_block_chomping, which picks a literal block's chomping indicator. The golden and
 * empty-repository tests compare whole documents. The other tests build a small repository, format
 * it and search the result for one expected fragment, which pins a single section without fixing
 * the rest. Table tests wrap each row in SCOPED_TRACE, so a failing expectation names the input
 * that caused it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "output/yaml_formatter.hpp"
#include "output/yaml_scalar.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::model::Repository;

// Compares the full output for the shared demo repository and map against the stored demo.yaml, so
// a layout change in any section shows up here.
TEST(OutputYaml, GoldenDocumentWithMap) {
    output_test::expect_golden(YamlFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.yaml");
}

// With no files, languages or map entries, every section header still appears and every count is
// zero. The summary block stays open with one indented empty line, and the query trailer ends the
// text. The whole string is matched, so a stray or missing line also fails.
TEST(OutputYaml, EmptyRepository) {
    Repository repo;
    repo.name = "demo";
    // The map argument is a default-constructed RepoMap, which gives the empty summary and
    // key_symbols seen below.
    EXPECT_EQ(YamlFormatter{}.format_with_map(repo, {}),
              "---\n"
              "# Repository Context for Gemini\n"
              "# Note: Query should be at the END of this context\n"
              "\n"
              "metadata:\n"
              "  name: demo\n"
              "  files: 0\n"
              "  lines: 0\n"
              "  tokens: 0\n"
              "\n"
              "languages:\n"
              "\n"
              "repository_map:\n"
              "  summary: |\n"
              "    \n"
              "  key_symbols:\n"
              "\n"
              "files:\n"
              "\n"
              "# --- INSERT YOUR QUERY BELOW THIS LINE ---\n"
              "query: |\n"
              "  [Your question about this repository]\n");
}

// Numbers never take the process locale's decimal separator.
TEST(OutputYaml, PercentagesIgnoreTheLocale) {
    // The repository is otherwise default, so only the languages section differs from the empty
    // case.
    Repository repo;
    // Worked numbers: 33.333332 is written with one decimal as 33.3, and 50 as 50.0, each followed
    // by a percent sign.
    repo.metadata.languages = {{"c", 1, 0, 33.333332f}, {"go", 1, 0, 50.0f}};
    const std::string expected = "languages:\n  - name: c\n    files: 1\n    percentage: 33.3%\n"
                                 "  - name: go\n    files: 1\n    percentage: 50.0%\n\n";
    // The first check runs under whatever locale the process started with. It gives a baseline for
    // the same expectation under a comma locale.
    EXPECT_NE(YamlFormatter{}.format_with_map(repo, {}).find(expected), std::string::npos);

    // The current locale name is copied into a std::string before any change, because the pointer
    // setlocale returns may be overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* changed = nullptr;
    // Tries several spellings of locales whose decimal separator is a comma and stops at the first
    // one the system accepts. setlocale returns null for a name that is not installed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        // The assignment inside the condition keeps the last result, so the skip below can tell
        // whether any of the names was accepted.
        if ((changed = std::setlocale(LC_ALL, name))) break;
    }
    if (!changed) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Only this call runs under the comma locale; the expected text is the same as under the
    // starting locale.
    const std::string text = YamlFormatter{}.format_with_map(repo, {});
    // The locale is restored before the expectation, so later tests in the binary run under the
    // original locale whether or not this check fails.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// One file per content state: real text, an empty string and no content at all, with a map holding
// a multi-line summary and two symbols.
TEST(OutputYaml, SummaryAndContentBlocks) {
    Repository repo;
    repo.files.push_back(file("a.txt", "text", "x\ny\n", 0.5f, 0));
    // An empty string is still content, so it gets a content key with an empty literal block.
    repo.files.push_back(file("empty", std::nullopt, "", 0.5f, 0));
    // Content set to std::nullopt leaves out the content key altogether; the entry ends after
    // tokens.
    repo.files.push_back(file("none", std::nullopt, std::nullopt, 0.5f, 0));
    tarvelline::repomap::RepoMap map;
    // A summary with a line break goes into a literal block, written one indented line per source
    // line.
    map.summary = "a\nb";
    tarvelline::repomap::RankedSymbol s;
    s.name = "f";
    s.kind = "function";
    // The colon followed by a space makes this value one that a reader would misread, so it is
    // double-quoted in the output.
    s.file = "a: b";
    // Line and signature are set only so the test can show that neither is written to the
    // document.
    s.line = 99;
    s.signature = "fn f()";
    s.rank = 1;
    map.key_symbols.push_back(s);
    // The second symbol adds a summary. It appears only on that entry, after its rank.
    s.summary = "does f";
    s.rank = 2;
    map.key_symbols.push_back(s);
    const std::string doc = YamlFormatter{}.format_with_map(repo, map);
    // The fragment covers the map and files sections up to the query trailer. Files without a
    // language have no language key, and the files section ends with one blank line.
    EXPECT_NE(doc.find("repository_map:\n  summary: |\n    a\n    b\n  key_symbols:\n"
                       "    - name: f\n      type: function\n      file: \"a: b\"\n      rank: 1\n"
                       "    - name: f\n      type: function\n      file: \"a: b\"\n      rank: 2\n      summary: does f\n\n"
                       "files:\n"
                       "  - path: a.txt\n    language: text\n    tokens: 3\n    content: |\n      x\n      y\n"
                       "  - path: empty\n    tokens: 3\n    content: |\n"
                       "  - path: none\n    tokens: 3\n"
                       "\n# --- INSERT"),
              std::string::npos)
        << doc;
    // Neither the symbol's line number nor its signature appears anywhere in the document.
    EXPECT_EQ(doc.find("99"), std::string::npos);
    EXPECT_EQ(doc.find("fn f()"), std::string::npos);
}

// Values are written as they are unless a YAML reader would not give them
// back; those, and only those, are double-quoted.
TEST(OutputYaml, ScalarsQuotedOnlyWhereAReaderNeedsIt) {
    // Each row pairs an input with the exact text append_yaml_scalar appends. Equal sides mean the
    // value is written bare; quoted sides show both the need for quotes and the escape used. Rows
    // cover indicator characters at the start, ": " and " #" inside, surrounding spaces, and words
    // or numbers a reader would resolve to null, booleans, integers in several bases, floats,
    // times or dates. They also cover merge keys and control or special characters, which get
    // backslash escapes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"core/lib.rs", "core/lib.rs"},
        {"pub fn version() -> u32", "pub fn version() -> u32"},
        {"pub struct Config {", "pub struct Config {"},
        {"a:b http://x.y/z?q=1#frag", "a:b http://x.y/z?q=1#frag"},
        {"c#", "c#"},
        {"-x", "-x"},
        {":x", ":x"},
        {"?x", "?x"},
        {"1st.py", "1st.py"},
        {"v1.2.3", "v1.2.3"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"", "\"\""},
        {"def check(self, value:", "\"def check(self, value:\""},
        {"Options: - x", "\"Options: - x\""},
        {"x # y", "\"x # y\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"a\tb", "\"a\\tb\""},
        {"- item", "\"- item\""},
        {"-", "\"-\""},
        {"[x]", "\"[x]\""},
        {"{x}", "\"{x}\""},
        {"*ref", "\"*ref\""},
        {"&anchor", "\"&anchor\""},
        {"!tag", "\"!tag\""},
        {"|", "\"|\""},
        {">", "\">\""},
        {"'q'", "\"'q'\""},
        {"\"q\" \\", "\"\\\"q\\\" \\\\\""},
        {"%x", "\"%x\""},
        {"@x", "\"@x\""},
        {"`x", "\"`x\""},
        {"#x", "\"#x\""},
        {",x", "\",x\""},
        {"null", "\"null\""},
        {"~", "\"~\""},
        {"true", "\"true\""},
        {"No", "\"No\""},
        {"off", "\"off\""},
        {"42", "\"42\""},
        {"-7", "\"-7\""},
        {"0x1F", "\"0x1F\""},
        {"0o17", "\"0o17\""},
        {"017", "\"017\""},
        {"1_000", "\"1_000\""},
        {"0b101", "\"0b101\""},
        {"1.5", "\"1.5\""},
        {"1e3", "\"1e3\""},
        {".5", "\".5\""},
        {"-.inf", "\"-.inf\""},
        {".NaN", "\".NaN\""},
        {"1:30", "\"1:30\""},
        {"2024-01-02", "\"2024-01-02\""},
        {"2001-12-14t21:59:43.10-05:00", "\"2001-12-14t21:59:43.10-05:00\""},
        {"<<", "\"<<\""},
        {"=", "\"=\""},
        {"a\nb\rc", "\"a\\nb\\rc\""},
        {std::string("n\0\x01\x1b\x7f", 5), "\"n\\0\\x01\\e\\x7F\""},
        {"\xC2\x85\xC2\x9F\xE2\x80\xA8\xE2\x80\xA9\xEF\xBF\xBE\xEF\xBF\xBF",
         "\"\\N\\x9F\\L\\P\\uFFFE\\uFFFF\""},
    };
    // out starts empty for each row, so the expected text is the whole of what one call appends.
    for (const auto& [value, written] : cases) {
        SCOPED_TRACE(value);
        std::string out;
        append_yaml_scalar(out, value);
        EXPECT_EQ(out, written);
    }
}

// Contents go in literal blocks; one that a block cannot carry line for line is
// double-quoted, one whose first line with content begins with a space or a
// tab gets an indentation indicator, and one that does not end in a single
// line break gets the chomping indicator that keeps its final breaks. The
// file here is the document's last, whose kept block is quoted instead.
TEST(OutputYaml, ContentBlocksAndTheirFallbacks) {
    // Each row formats a one-file repository, so the file is the document's last and a block that
    // would need "+" falls back to quotes. A leading space or tab on the first line with content
    // gets indentation indicator 2, the step from the key's four spaces to the content's six. For
    // example, "  a\nb\n" gives "|2", then "a" under eight spaces and "b" under six. A missing
    // final break gets "-". Several final breaks, carriage returns, form feeds or a line separator
    // force quoting.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\n  b\n", "    content: |\n      a\n        b\n"},
        {"  a\nb\n", "    content: |2\n        a\n      b\n"},
        {"\n\n  a\n", "    content: |2\n      \n      \n        a\n"},
        {"   \nb\n", "    content: |2\n         \n      b\n"},
        {"\ta\n", "    content: |2\n      \ta\n"},
        {"\n\ta\n", "    content: |2\n      \n      \ta\n"},
        {" \ta", "    content: |2-\n       \ta\n"},
        {"a\nb", "    content: |-\n      a\n      b\n"},
        {"", "    content: |\n"},
        {"a\n\n", "    content: \"a\\n\\n\"\n"},
        {"\n", "    content: \"\\n\"\n"},
        {"a\fb\n", "    content: \"a\\fb\\n\"\n"},
        {"a\rb\n", "    content: \"a\\rb\\n\"\n"},
        // A reader gives a block's "\r\n" back as "\n".
        {"x\r\ny\r\n", "    content: \"x\\r\\ny\\r\\n\"\n"},
        {"\n\r\n  a\n", "    content: \"\\n\\r\\n  a\\n\"\n"},
        {"a\xE2\x80\xA8" "b", "    content: \"a\\Lb\"\n"},
    };
    for (const auto& [content, written] : cases) {
        SCOPED_TRACE(content);
        Repository repo;
        // The file has no language, so the entry holds only path, tokens and content.
        repo.files.push_back(file("a", std::nullopt, content, 0.5f, 0));
        const std::string doc = YamlFormatter{}.format_with_map(repo, {});
        // The fragment is anchored between a line break and the query trailer, which shows the
        // content is the last thing written for the file, with nothing after it.
        EXPECT_NE(doc.find("\n" + written + "\n# --- INSERT"), std::string::npos) << doc;
    }
    tarvelline::repomap::RepoMap map;
    // A form feed cannot survive a literal block, so the summary falls back to a quoted scalar
    // that carries it as the \f escape.
    map.summary = "Repository: a\x0c (1 files, 2 lines)";
    EXPECT_NE(YamlFormatter{}.format_with_map(Repository{}, map)
                  .find("  summary: \"Repository: a\\f (1 files, 2 lines)\"\n  key_symbols:\n"),
              std::string::npos);
}

// A block that keeps its final line breaks ("|+") ends where the next file
// begins; texts of only line breaks are kept too.
TEST(OutputYaml, KeptFinalLineBreaksBeforeAnotherFile) {
    // With a second file following, text ending in more than one line break gets "|+" instead of
    // quotes, and each extra break is an indented empty line. A leading tab puts the indentation
    // indicator before the "+", as in "|2+".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\n\n", "    content: |+\n      a\n      \n"},
        {"a\n\n\n", "    content: |+\n      a\n      \n      \n"},
        {"\n", "    content: |+\n      \n"},
        {"\t\n\n", "    content: |2+\n      \t\n      \n"},
    };
    for (const auto& [content, written] : cases) {
        SCOPED_TRACE(content);
        Repository repo;
        repo.files.push_back(file("a", std::nullopt, content, 0.5f, 0));
        // The following file supplies the boundary that the kept block must stop at.
        repo.files.push_back(file("b", std::nullopt, "b\n", 0.5f, 0));
        const std::string doc = YamlFormatter{}.format_with_map(repo, {});
        // The block must end directly before the next file's path entry, with no blank line
        // between them.
        EXPECT_NE(doc.find("\n" + written + "  - path: b\n"), std::string::npos) << doc;
    }
}

TEST(OutputYaml, ChompingIndicatorKeepsTheFinalLineBreaks) {
    // Expected indicator per text: none for an empty text or exactly one final break; "-" when the
    // text does not end in a break; "+" when it ends in two or more breaks or is only breaks. "a\n
    // \n" counts as one final break because the character before its last break is a space.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"", ""}, {"a\n", ""}, {"\n\na\n", ""}, {"a\n  \n", ""},
        {"a", "-"}, {"a\n ", "-"}, {"\n\na", "-"},
        {"\n", "+"}, {"\n\n", "+"}, {"a\n\n", "+"}, {"a\n\n\n", "+"},
    };
    for (const auto& [text, chomping] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(literal_block_chomping(text), chomping);
    }
}

}  // namespace

/*
 * Checks the plain-text formatter against a golden document built from the shared demo repository
 * and map. It also pins the exact header for an empty repository, how file content is numbered or
 * left raw, the banner of a file without content, and the mapless form of format(). Most cases
 * pack a single file and cut its body out with numbered().
 */
#include <gtest/gtest.h>

#include <string>

#include "output/plain_formatter.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::scanner::Repository;

// Width of the rule that opens and closes each file body; numbered() uses its length to trim the
// closing rule.
const std::string kDashes(40, '-');

// The text between the two dash lines of the only file.
std::string numbered(const std::string& content, bool show_line_numbers = true) {
    Repository repo;
    repo.files.push_back(file("a.txt", std::nullopt, content, 0.5f, 0));
    PlainFormatter formatter;
    formatter.show_line_numbers = show_line_numbers;
    const std::string doc = formatter.format_with_map(repo, {});
    // file(..., 0) sets the count the banner shows to 3, so the body starts right after the
    // "Tokens: 3" line and the opening rule.
    const std::string open = "Tokens: 3\n" + kDashes + "\n";
    const auto start = doc.find(open) + open.size();
    // Drops the closing rule and its newline; the body's own final newline stays in the result.
    return doc.substr(start, doc.size() - start - kDashes.size() - 1);
}

TEST(OutputPlain, GoldenDocumentWithMap) {
    output_test::expect_golden(PlainFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.txt");
}

TEST(OutputPlain, EmptyRepositoryEndsWithTheFilesRule) {
    Repository repo;
    repo.name = "e";
    EXPECT_EQ(PlainFormatter{}.format_with_map(repo, {}),
              "Repository: e\nFiles: 0 | Lines: 0 | Tokens: 0\n" + std::string(60, '=') + "\n\nREPOSITORY MAP\n" +
                  kDashes + "\n\n\nFILES\n" + std::string(60, '=') + "\n");
}

TEST(OutputPlain, Numbering) {
    EXPECT_EQ(numbered("a\nb"), "   1 a\n   2 b\n");
    EXPECT_EQ(numbered("a\nb\n"), "   1 a\n   2 b\n");
    EXPECT_EQ(numbered("\n"), "   1 \n");
    EXPECT_EQ(numbered(""), "");
    // A CR just before LF goes with the line break, but lone CRs stay as text, so "b\rc\r" is a
    // single line.
    EXPECT_EQ(numbered("a\r\nb\rc\r"), "   1 a\n   2 b\rc\r\n");
    // No kept-number mode in plain text.
    EXPECT_EQ(numbered("12:x\n"), "   1 12:x\n");
    std::string long_content;
    for (int i = 1; i <= 10000; ++i) long_content.append("l").append(std::to_string(i)).append("\n");
    EXPECT_TRUE(numbered(long_content).ends_with("9999 l9999\n10000 l10000\n"));
}

TEST(OutputPlain, UnnumberedContentGetsOneFinalNewline) {
    EXPECT_EQ(numbered("a\nb", false), "a\nb\n");
    EXPECT_EQ(numbered("a\nb\n", false), "a\nb\n");
    // Empty content still yields one newline when unnumbered, whereas the numbered form yields
    // nothing.
    EXPECT_EQ(numbered("", false), "\n");
}

TEST(OutputPlain, FileWithoutContentKeepsItsBanner) {
    Repository repo;
    // A path holding '|' and a newline goes into the banner unchanged, and the body between the
    // two rules stays empty.
    repo.files.push_back(file("img|x\ny.bin", "binary", std::nullopt, 0.5f, 0));
    EXPECT_TRUE(PlainFormatter{}.format_with_map(repo, {}).ends_with(
        "\nFile: img|x\ny.bin\nLanguage: binary\nTokens: 3\n" + kDashes + "\n" + kDashes + "\n"));
}

TEST(OutputPlain, DirectoryStructureAndMaplessForm) {
    Repository repo = demo_repository();
    repo.metadata.directory_structure = "src/\n  main.rs";
    const std::string doc = PlainFormatter{}.format_with_map(repo, {});
    EXPECT_NE(doc.find("\n\nDIRECTORY STRUCTURE\n" + kDashes + "\nsrc/\n  main.rs\n\nFILES\n"), std::string::npos);

    Repository two;
    two.files.push_back(file("a", std::nullopt, "x\ny", 0.5f, 0));
    two.files.push_back(file("b", std::nullopt, std::nullopt, 0.5f, 0));
    // Without a map, each file gets a short "=== path ===" banner and a blank line after its body;
    // a file without content gets only the banner and that blank line.
    EXPECT_EQ(PlainFormatter{}.format(two), "=== a ===\n   1 x\n   2 y\n\n=== b ===\n\n");
}

}  // namespace

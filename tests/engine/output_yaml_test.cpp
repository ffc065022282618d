#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "output/yaml_formatter.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;
using output_test::file;
using tarvelline::scanner::Repository;

TEST(OutputYaml, GoldenDocumentWithMap) {
    output_test::expect_golden(YamlFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.yaml");
}

TEST(OutputYaml, EmptyRepository) {
    Repository repo;
    repo.name = "demo";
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
    Repository repo;
    repo.metadata.languages = {{"c", 1, 0, 33.333332f}, {"go", 1, 0, 50.0f}};
    const std::string expected = "languages:\n  - name: c\n    files: 1\n    percentage: 33.3%\n"
                                 "  - name: go\n    files: 1\n    percentage: 50.0%\n\n";
    EXPECT_NE(YamlFormatter{}.format_with_map(repo, {}).find(expected), std::string::npos);

    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* changed = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if ((changed = std::setlocale(LC_ALL, name))) break;
    }
    if (!changed) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string text = YamlFormatter{}.format_with_map(repo, {});
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(OutputYaml, SummaryAndContentBlocks) {
    Repository repo;
    repo.files.push_back(file("a.txt", "text", "x\r\ny\r\n", 0.5f, 0));
    repo.files.push_back(file("empty", std::nullopt, "", 0.5f, 0));
    repo.files.push_back(file("none", std::nullopt, std::nullopt, 0.5f, 0));
    tarvelline::repomap::RepoMap map;
    map.summary = "a\nb";
    tarvelline::repomap::RankedSymbol s;
    s.name = "f";
    s.kind = "function";
    s.file = "a: b";
    s.line = 99;
    s.signature = "fn f()";
    s.rank = 1;
    map.key_symbols.push_back(s);
    s.summary = "does f";
    s.rank = 2;
    map.key_symbols.push_back(s);
    const std::string doc = YamlFormatter{}.format_with_map(repo, map);
    EXPECT_NE(doc.find("repository_map:\n  summary: |\n    a\n    b\n  key_symbols:\n"
                       "    - name: f\n      type: function\n      file: a: b\n      rank: 1\n"
                       "    - name: f\n      type: function\n      file: a: b\n      rank: 2\n      summary: does f\n\n"
                       "files:\n"
                       "  - path: a.txt\n    language: text\n    tokens: 3\n    content: |\n      x\n      y\n"
                       "  - path: empty\n    tokens: 3\n    content: |\n"
                       "  - path: none\n    tokens: 3\n"
                       "\n# --- INSERT"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("99"), std::string::npos);
    EXPECT_EQ(doc.find("fn f()"), std::string::npos);
}

}  // namespace

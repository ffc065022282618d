// The numbered formats show the file's own line numbers of content that
// compression rewrote: a kept line its number, a line compression wrote none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/token_model.hpp"
#include "output/formatter.hpp"
#include "output_test_support.hpp"

namespace {

using tarvelline::model::Repository;
using tarvelline::model::TokenModel;
using tarvelline::output::create_formatter;
using tarvelline::output::OutputFormat;

std::string document(OutputFormat format, std::string content, std::optional<std::vector<std::uint32_t>> numbers) {
    Repository repo;
    repo.files.push_back(output_test::file("a.txt", std::nullopt, std::move(content), 0.5f, 0));
    repo.files.back().line_numbers = std::move(numbers);
    return create_formatter(format, TokenModel::Claude)->format_with_map(repo, {});
}

struct Row {
    OutputFormat format;
    std::string compressed;  // the body of "12:z\n\nb\nc" numbered 3, none, 8, 10000
    std::string as_read;     // the body of the same text without numbers: it carries its own
};

TEST(OutputLineNumbers, CompressedContentShowsTheFilesNumbers) {
    const Row rows[] = {
        {OutputFormat::Xml, "   3 | 12:z\n     | \n   8 | b\n10000 | c\n", "  12 | z\n     | \n     | b\n     | c\n"},
        {OutputFormat::Markdown, "   3 12:z\n     \n   8 b\n10000 c\n", "  12 z\n     \n     b\n     c\n"},
        {OutputFormat::Toon, "  3:12:z\n  :\n  8:b\n  10000:c\n", "  12:z\n  \n  b\n  c\n"},
        {OutputFormat::Plain, "   3 12:z\n     \n   8 b\n10000 c\n", "   1 12:z\n   2 \n   3 b\n   4 c\n"},
    };
    for (const Row& row : rows) {
        const std::string compressed = document(row.format, "12:z\n\nb\nc", std::vector<std::uint32_t>{3, 0, 8, 10000});
        EXPECT_NE(compressed.find(row.compressed), std::string::npos) << compressed;
        // Without numbers the text keeps the numbering it always had: its
        // own numbers where it carries them (plain text counts from 1).
        const std::string as_read = document(row.format, "12:z\n\nb\nc", std::nullopt);
        EXPECT_NE(as_read.find(row.as_read), std::string::npos) << as_read;
    }
}

TEST(OutputLineNumbers, JsonAndYamlShowNoNumbers) {
    for (const OutputFormat format : {OutputFormat::Json, OutputFormat::Yaml}) {
        EXPECT_EQ(document(format, "a\nb", std::vector<std::uint32_t>{4, 9}), document(format, "a\nb", std::nullopt));
    }
}

}  // namespace

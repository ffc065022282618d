/*
 * Checks create_formatter, which builds the formatter for an OutputFormat with the given
 * TokenModel. One test checks each formatter's name() and the flags the factory switches on. The
 * other renders the demo repository and map in every format for several models and looks for the
 * expected token numbers after fixed text. Together they pin which token family each model reads
 * in each text format, and that JSON prints all families.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/formatter.hpp"
#include "output/markdown_formatter.hpp"
#include "output/plain_formatter.hpp"
#include "output/toon_formatter.hpp"
#include "output/xml_formatter.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using tarvelline::model::TokenModel;

TEST(OutputFactory, NamesAndFlags) {
    const std::vector<std::pair<OutputFormat, std::string_view>> names = {
        {OutputFormat::Xml, "xml"},   {OutputFormat::Markdown, "markdown"}, {OutputFormat::Json, "json"},
        {OutputFormat::Yaml, "yaml"}, {OutputFormat::Toon, "toon"},         {OutputFormat::Plain, "plain"},
    };
    // name() depends only on the format; Claude is an arbitrary model here.
    for (const auto& [format, name] : names) EXPECT_EQ(create_formatter(format, TokenModel::Claude)->name(), name);

    const auto xml = create_formatter(OutputFormat::Xml, TokenModel::Gpt4);
    // Casting to a reference throws std::bad_cast if the factory built another type, which fails
    // the test.
    const auto& x = dynamic_cast<const XmlFormatter&>(*xml);
    // The factory turns every one of these flags on.
    EXPECT_TRUE(x.show_line_numbers && x.cache_markers && x.use_cdata && x.include_file_index);
    EXPECT_EQ(x.model, TokenModel::Gpt4);
    const auto md = create_formatter(OutputFormat::Markdown, TokenModel::Qwen);
    const auto& m = dynamic_cast<const MarkdownFormatter&>(*md);
    EXPECT_TRUE(m.include_overview && m.include_module_graph && m.include_structure && m.show_line_numbers);
    EXPECT_EQ(m.model, TokenModel::Qwen);
    const auto toon = create_formatter(OutputFormat::Toon, TokenModel::Grok);
    const auto& t = dynamic_cast<const ToonFormatter&>(*toon);
    EXPECT_TRUE(t.show_line_numbers && t.spare_flag && t.include_file_index);
    const auto plain = create_formatter(OutputFormat::Plain, TokenModel::Grok);
    EXPECT_TRUE(dynamic_cast<const PlainFormatter&>(*plain).show_line_numbers);
}

// Every token figure follows the formatter's model: the o200k family reads
// o200k, gpt-4 cl100k, codellama llama, claude its own field. The fixture's
// totals are 1001 (o200k), 1002 (cl100k), 1003 (claude), 1005 (llama); the
// first file's 101, 102, 103, 105.
TEST(OutputFactory, ModelRoutingInEveryFormat) {
    struct Route {
        TokenModel model;
        std::string total;
        std::string file;
    };
    const std::vector<Route> routes = {
        {TokenModel::Gpt4o, "1001", "101"},
        {TokenModel::Gpt4, "1002", "102"},
        {TokenModel::Claude, "1003", "103"},
        {TokenModel::CodeLlama, "1005", "105"},
    };
    // Each prefix is the text right before a number, so find succeeds only if that exact number
    // follows it.
    struct Probe {
        OutputFormat format;
        std::string total_prefix;
        std::string file_prefix;
    };
    const std::vector<Probe> probes = {
        {OutputFormat::Xml, "<tokens model=\"claude\">", "<file path=\"src/main.rs\" tokens=\""},
        {OutputFormat::Markdown, "| **Tokens**: ", "### src/main.rs\n\n> **Tokens**: "},
        {OutputFormat::Toon, "  tokens: ", "- src/main.rs|rust|"},
        {OutputFormat::Plain, " | Tokens: ", "File: src/main.rs\nLanguage: rust\nTokens: "},
        {OutputFormat::Yaml, "  tokens: ", "  - path: src/main.rs\n    language: rust\n    tokens: "},
    };
    const auto repo = output_test::demo_repository();
    const auto map = output_test::demo_map();
    for (const auto& probe : probes) {
        for (const auto& route : routes) {
            const std::string doc = create_formatter(probe.format, route.model)->format_with_map(repo, map);
            // A miss prints the format's enum value and the expected number, showing which pair
            // failed.
            EXPECT_NE(doc.find(probe.total_prefix + route.total), std::string::npos)
                << static_cast<int>(probe.format) << " " << route.total;
            EXPECT_NE(doc.find(probe.file_prefix + route.file), std::string::npos)
                << static_cast<int>(probe.format) << " " << route.file;
        }
    }
    // JSON ignores the model: every family's count is there.
    const std::string json = create_formatter(OutputFormat::Json, TokenModel::Gpt4)->format_with_map(repo, map);
    // JSON is asked for gpt-4 but still lists o200k, cl100k and claude, in that order.
    EXPECT_NE(json.find("\"o200k\": 1001,\n        \"cl100k\": 1002,\n        \"claude\": 1003"), std::string::npos);
}

}  // namespace

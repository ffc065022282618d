/*
 * Checks how the option-name parsers turn user text into model, output-format and compression
 * values. Each parser returns a variant holding either the value or an OptionValueError, and the
 * tests read which alternative is held. For errors they also check the lower-cased name it carries
 * and its display() message. Matching uses the fully Unicode lower-cased input with no trimming,
 * so case differences pass but spaces and near-miss spellings fail.
 */
#include "option_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tarvelline;
using bindings::OptionValueError;

// The int is the enum's underlying value, so a reordered TokenModel shows up here. Several
// spellings share a value, e.g. gpt-5.2, gpt5.2 and gpt52 all give 0, and bare gpt gives the gpt-4
// value 16.
TEST(OptionNames, EveryModelSpellingRoutesToItsValue) {
    const std::pair<const char*, int> cases[] = {
        {"gpt-5.2", 0}, {"gpt5.2", 0}, {"gpt52", 0}, {"gpt-5.2-pro", 1}, {"gpt52-pro", 1},
        {"gpt-5.1", 2}, {"gpt5.1", 2}, {"gpt51", 2}, {"gpt-5.1-mini", 3}, {"gpt51-mini", 3},
        {"gpt-5.1-codex", 4}, {"gpt51-codex", 4}, {"gpt-5", 5}, {"gpt5", 5}, {"gpt-5-mini", 6},
        {"gpt5-mini", 6}, {"gpt-5-nano", 7}, {"gpt5-nano", 7}, {"o4-mini", 8}, {"o3", 9},
        {"o3-mini", 10}, {"o1", 11}, {"o1-mini", 12}, {"o1-preview", 13}, {"gpt-4o", 14},
        {"gpt4o", 14}, {"gpt-4o-mini", 15}, {"gpt4o-mini", 15}, {"gpt-4", 16}, {"gpt4", 16},
        {"gpt", 16}, {"gpt-3.5-turbo", 17}, {"gpt35-turbo", 17}, {"gpt35turbo", 17},
        {"claude", 18}, {"gemini", 19}, {"llama", 20}, {"codellama", 21}, {"mistral", 22},
        {"deepseek", 23}, {"qwen", 24}, {"cohere", 25}, {"grok", 26},
        {"CLAUDE", 18}, {"GPT-4O-MINI", 15},
    };
    for (const auto& [name, value] : cases) {
        auto r = bindings::parse_model_name(name);
        // ASSERT stops the test at the first name that is not accepted, so the std::get below
        // never meets an error alternative.
        ASSERT_TRUE(std::holds_alternative<model::TokenModel>(r)) << name;
        EXPECT_EQ(static_cast<int>(std::get<model::TokenModel>(r)), value) << name;
    }
}

TEST(OptionNames, UnknownNamesReportTheLoweredName) {
    // These are near misses of accepted names: gpt52-pro is valid but gpt5.2-pro is not, and a
    // leading space is not trimmed.
    for (const char* name : {"gpt5.2-pro", "gpt-5.1mini", "code-llama", "gpt-3.5", "gpt-4o mini", " claude", ""}) {
        auto r = bindings::parse_model_name(name);
        ASSERT_TRUE(std::holds_alternative<OptionValueError>(r)) << name;
    }
    auto r = bindings::parse_output_format("HTML");
    ASSERT_TRUE(std::holds_alternative<OptionValueError>(r));
    // The message repeats the input lower-cased, HTML becoming html, then lists every accepted
    // format.
    EXPECT_EQ(std::get<OptionValueError>(r).display(),
              "Unknown format: html. Use 'xml', 'markdown', 'json', 'yaml', 'toon', or 'plain'");
    auto c = bindings::parse_compression_level("Max");
    EXPECT_EQ(std::get<OptionValueError>(c).display(),
              "Unknown compression: max. Use 'none', 'minimal', 'balanced', 'aggressive', 'extreme', 'focused', "
              "or 'semantic'");
    auto m = bindings::parse_model_name("");
    // rfind at position 0 is a prefix check, since the supported-model list goes on after gpt-5.2.
    EXPECT_EQ(std::get<OptionValueError>(m).display().rfind("Unknown model: . Supported: gpt-5.2, ", 0), 0u);
}

TEST(OptionNames, LowerCasingIsFullUnicode) {
    // U+0130 (capital I with dot) lower-cases to "i\u0307", so "İ" never matches an ASCII name,
    // while the Kelvin sign U+212A lower-cases to plain "k".
    auto r = bindings::parse_output_format("\xC4\xB0XML");
    ASSERT_TRUE(std::holds_alternative<OptionValueError>(r));
    // The error keeps the lowered bytes: i followed by the combining dot U+0307.
    EXPECT_EQ(std::get<OptionValueError>(r).name, "i\xCC\x87xml");
    auto k = bindings::parse_model_name("coh\xC3\x89re");  // "cohÉre"
    EXPECT_EQ(std::get<OptionValueError>(k).name, "coh\xC3\xA9re");
    auto t = bindings::parse_output_format("TOO\xE2\x84\xAA");  // Kelvin sign
    // Lower-cased, the Kelvin sign makes took, which is not toon, so the name is still rejected.
    EXPECT_TRUE(std::holds_alternative<OptionValueError>(t));
}

TEST(OptionNames, FormatAndCompressionSpellings) {
    using output::OutputFormat;
    // The short aliases md, YML, txt and text give the same values as the full names.
    const std::pair<const char*, OutputFormat> formats[] = {
        {"xml", OutputFormat::Xml},   {"XML", OutputFormat::Xml},      {"md", OutputFormat::Markdown},
        {"Markdown", OutputFormat::Markdown}, {"json", OutputFormat::Json}, {"YML", OutputFormat::Yaml},
        {"yaml", OutputFormat::Yaml}, {"toon", OutputFormat::Toon},    {"txt", OutputFormat::Plain},
        {"text", OutputFormat::Plain}, {"Plain", OutputFormat::Plain},
    };
    for (const auto& [name, value] : formats) {
        auto r = bindings::parse_output_format(name);
        ASSERT_TRUE(std::holds_alternative<OutputFormat>(r)) << name;
        EXPECT_EQ(std::get<OutputFormat>(r), value) << name;
    }
    const char* levels[] = {"none", "minimal", "balanced", "aggressive", "extreme", "focused", "semantic"};
    // Index i equals the level's underlying value, so the seven levels run from none = 0 to
    // semantic = 6.
    for (int i = 0; i < 7; ++i) {
        auto r = bindings::parse_compression_level(levels[i]);
        ASSERT_TRUE(std::holds_alternative<compression::CompressionLevel>(r));
        EXPECT_EQ(static_cast<int>(std::get<compression::CompressionLevel>(r)), i);
    }
}

}  // namespace

/*
 * Maps user-supplied option names to format, compression and model enum values through three
 * constant spelling tables and one shared lookup. Each public parser only picks a table and the
 * error kind to report on a miss. The lookup lower-cases the input with full Unicode mapping, then
 * compares it exactly against each spelling in table order. A miss returns an OptionValueError
 * carrying the lowered name, and display() turns that into a message listing the accepted choices.
 */
#include "option_names.hpp"

#include <utility>

#include "text/unicode_case.hpp"

namespace tarvelline::bindings {
namespace {

// One accepted spelling and the value it stands for; several spellings may map to the same value,
// as "md" and "markdown" do.
template <class T>
struct Spelling {
    std::string_view name;
    T value;
};

using output::OutputFormat;
using compression::CompressionLevel;
using model::TokenModel;

// Entries must be lowercase, because lookup compares against the lowered input; an uppercase entry
// could never match. For example, "MD" becomes "md", which gives Markdown.
constexpr Spelling<OutputFormat> kFormats[] = {
    {"xml", OutputFormat::Xml},     {"md", OutputFormat::Markdown}, {"markdown", OutputFormat::Markdown},
    {"json", OutputFormat::Json},   {"yaml", OutputFormat::Yaml},   {"yml", OutputFormat::Yaml},
    {"toon", OutputFormat::Toon},   {"txt", OutputFormat::Plain},   {"text", OutputFormat::Plain},
    {"plain", OutputFormat::Plain},
};

constexpr Spelling<CompressionLevel> kLevels[] = {
    {"none", CompressionLevel::None},         {"minimal", CompressionLevel::Minimal},
    {"balanced", CompressionLevel::Balanced}, {"aggressive", CompressionLevel::Aggressive},
    {"extreme", CompressionLevel::Extreme},   {"focused", CompressionLevel::Focused},
    {"semantic", CompressionLevel::Semantic},
};

// Both hyphenated and unhyphenated aliases are listed because nothing but case is normalised:
// "GPT-4o" matches "gpt-4o", but "gpt 4o" misses. Bare "gpt" selects Gpt4.
constexpr Spelling<TokenModel> kModels[] = {
    {"gpt-5.2", TokenModel::Gpt52},          {"gpt5.2", TokenModel::Gpt52},
    {"gpt52", TokenModel::Gpt52},            {"gpt-5.2-pro", TokenModel::Gpt52Pro},
    {"gpt52-pro", TokenModel::Gpt52Pro},     {"gpt-5.1", TokenModel::Gpt51},
    {"gpt5.1", TokenModel::Gpt51},           {"gpt51", TokenModel::Gpt51},
    {"gpt-5.1-mini", TokenModel::Gpt51Mini}, {"gpt51-mini", TokenModel::Gpt51Mini},
    {"gpt-5.1-codex", TokenModel::Gpt51Codex}, {"gpt51-codex", TokenModel::Gpt51Codex},
    {"gpt-5", TokenModel::Gpt5},             {"gpt5", TokenModel::Gpt5},
    {"gpt-5-mini", TokenModel::Gpt5Mini},    {"gpt5-mini", TokenModel::Gpt5Mini},
    {"gpt-5-nano", TokenModel::Gpt5Nano},    {"gpt5-nano", TokenModel::Gpt5Nano},
    {"o4-mini", TokenModel::O4Mini},         {"o3", TokenModel::O3},
    {"o3-mini", TokenModel::O3Mini},         {"o1", TokenModel::O1},
    {"o1-mini", TokenModel::O1Mini},         {"o1-preview", TokenModel::O1Preview},
    {"gpt-4o", TokenModel::Gpt4o},           {"gpt4o", TokenModel::Gpt4o},
    {"gpt-4o-mini", TokenModel::Gpt4oMini},  {"gpt4o-mini", TokenModel::Gpt4oMini},
    {"gpt-4", TokenModel::Gpt4},             {"gpt4", TokenModel::Gpt4},
    {"gpt", TokenModel::Gpt4},               {"gpt-3.5-turbo", TokenModel::Gpt35Turbo},
    {"gpt35-turbo", TokenModel::Gpt35Turbo}, {"gpt35turbo", TokenModel::Gpt35Turbo},
    {"claude", TokenModel::Claude},          {"gemini", TokenModel::Gemini},
    {"llama", TokenModel::Llama},            {"codellama", TokenModel::CodeLlama},
    {"mistral", TokenModel::Mistral},        {"deepseek", TokenModel::DeepSeek},
    {"qwen", TokenModel::Qwen},              {"cohere", TokenModel::Cohere},
    {"grok", TokenModel::Grok},
};

// A linear scan over a small table; the first entry that matches wins, and its value converts
// implicitly to the success side of the variant.
template <class T, std::size_t N>
OptionResult<T> lookup(const Spelling<T> (&table)[N], std::string_view name, OptionValueError::Kind kind) {
    // The input is lowered once, before the loop, and this lowered copy is what the error reports:
    // "Foo" misses as "foo".
    std::string lowered = text::to_lower_full(name);
    for (const auto& s : table) {
        if (s.name == lowered) return s.value;
    }
    return OptionValueError{kind, std::move(lowered)};
}

}  // namespace

std::string OptionValueError::display() const {
    switch (kind) {
        case Kind::UnknownFormat:
            return "Unknown format: " + name + ". Use 'xml', 'markdown', 'json', 'yaml', 'toon', or 'plain'";
        case Kind::UnknownModel:
            return "Unknown model: " + name +
                   ". Supported: gpt-5.2, gpt-5.1, gpt-5, o4-mini, o3, o1, gpt-4o, gpt-4, claude, gemini, llama, "
                   "codellama, mistral, deepseek, qwen, cohere, grok";
        case Kind::UnknownCompression:
            return "Unknown compression: " + name +
                   ". Use 'none', 'minimal', 'balanced', 'aggressive', 'extreme', 'focused', or 'semantic'";
    }
    // Reached only if kind holds a value outside the three enumerators; it then yields an empty
    // message.
    return {};
}

OptionResult<output::OutputFormat> parse_output_format(std::string_view name) {
    return lookup(kFormats, name, OptionValueError::Kind::UnknownFormat);
}

// All three parsers share lookup, so they follow the same case rule and keep the same table order.
OptionResult<model::TokenModel> parse_model_name(std::string_view name) {
    return lookup(kModels, name, OptionValueError::Kind::UnknownModel);
}

OptionResult<compression::CompressionLevel> parse_compression_level(std::string_view name) {
    return lookup(kLevels, name, OptionValueError::Kind::UnknownCompression);
}

}  // namespace tarvelline::bindings

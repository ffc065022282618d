/*
 * Maps a free-form model name to a TokenModel. The name is lower-cased with full Unicode case
 * mapping, then tested against an ordered chain of exact names, prefixes and substrings. The
 * result is nullopt when nothing matches.
 */
#include <initializer_list>
#include <string>

#include "text/unicode_case.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::tokenizer {
namespace {

bool is_any(std::string_view s, std::initializer_list<std::string_view> names) {
    for (const auto n : names)
        if (s == n) return true;
    return false;
}

bool begins_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
    for (const auto p : prefixes)
        if (s.starts_with(p)) return true;
    return false;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

// Rules in priority order; the first that matches decides.
std::optional<model::TokenModel> token_model_from_name(std::string_view name) {
    using M = model::TokenModel;
    // Lower-casing first lets "GPT-4o" and "gpt-4o" take the same branch.
    const std::string lowered = text::to_lower_full(name);
    const std::string_view s = lowered;
    if (is_any(s, {"gpt-5.2", "gpt5.2", "gpt-52", "gpt52"})) return M::Gpt52;
    // Must precede the prefix rule below, which would otherwise map "gpt-5.2-pro" to Gpt52.
    if (is_any(s, {"gpt-5.2-pro", "gpt5.2-pro", "gpt-52-pro", "gpt52pro"})) return M::Gpt52Pro;
    if (begins_any(s, {"gpt-5.2-", "gpt5.2-"})) return M::Gpt52;
    if (is_any(s, {"gpt-5.1", "gpt5.1", "gpt-51", "gpt51"})) return M::Gpt51;
    if (is_any(s, {"gpt-5.1-mini", "gpt5.1-mini", "gpt-51-mini"})) return M::Gpt51Mini;
    if (is_any(s, {"gpt-5.1-codex", "gpt5.1-codex", "gpt-51-codex"})) return M::Gpt51Codex;
    if (begins_any(s, {"gpt-5.1-", "gpt5.1-"})) return M::Gpt51;
    if (is_any(s, {"gpt-5", "gpt5"})) return M::Gpt5;
    if (is_any(s, {"gpt-5-mini", "gpt5-mini"})) return M::Gpt5Mini;
    if (is_any(s, {"gpt-5-nano", "gpt5-nano"})) return M::Gpt5Nano;
    // Any other "gpt-5-" name, such as "gpt-5-mini-x", falls back to Gpt5, because the exact tests
    // above it only take the listed spellings.
    if (begins_any(s, {"gpt-5-", "gpt5-"})) return M::Gpt5;
    if (is_any(s, {"o4-mini", "o4mini"})) return M::O4Mini;
    if (is_any(s, {"o3-mini", "o3mini"})) return M::O3Mini;
    // The "-mini" forms were taken by the exact test above, so only the remaining "o3-" names
    // reach Gpt3 here.
    if (s == "o3" || s.starts_with("o3-")) return M::O3;
    if (is_any(s, {"o1-mini", "o1mini"})) return M::O1Mini;
    if (is_any(s, {"o1-preview", "o1preview"})) return M::O1Preview;
    if (s == "o1" || s.starts_with("o1-")) return M::O1;
    if (is_any(s, {"gpt-4o-mini", "gpt4o-mini", "gpt-4o-mini-2024-07-18"})) return M::Gpt4oMini;
    // A dated mini name that is not listed above, such as "gpt-4o-mini-x", matches the "gpt-4o-"
    // prefix and gives Gpt4o.
    if (is_any(s, {"gpt-4o", "gpt4o"}) || begins_any(s, {"gpt-4o-", "gpt4o-"})) return M::Gpt4o;
    if (is_any(s, {"gpt-4", "gpt4", "gpt-4-turbo", "gpt4-turbo", "gpt-4-turbo-preview"})) return M::Gpt4;
    // The "4o" exclusion keeps names such as "gpt-4-4o" out of Gpt4.
    if (s.starts_with("gpt-4-") && !contains(s, "4o")) return M::Gpt4;
    if (is_any(s, {"gpt-3.5-turbo", "gpt-3.5", "gpt35-turbo", "gpt-35-turbo", "gpt3.5-turbo"}) ||
        begins_any(s, {"gpt-3.5-", "gpt-35-"}))
        return M::Gpt35Turbo;
    if (s.starts_with("claude")) return M::Claude;
    if (s.starts_with("gemini")) return M::Gemini;
    // Checked before the llama rule, which rejects every name containing "code".
    if (s == "llama-code") return M::CodeLlama;
    if (s.starts_with("llama") && !contains(s, "code")) return M::Llama;
    if (contains(s, "codellama") || contains(s, "code-llama")) return M::CodeLlama;
    // A substring test, so both "mistral" and "codestral" give Mistral.
    if (contains(s, "stral")) return M::Mistral;
    if (s.starts_with("deepseek")) return M::DeepSeek;
    if (s.starts_with("qwen")) return M::Qwen;
    if (begins_any(s, {"cohere", "command"})) return M::Cohere;
    if (s.starts_with("grok")) return M::Grok;
    return std::nullopt;
}

}  // namespace tarvelline::tokenizer

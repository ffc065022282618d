#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tarvelline::model {

// The models whose tokens can be counted. 0-15 encode exactly with o200k_base,
// 16-17 with cl100k_base, the rest are calibrated estimates.
enum class TokenModel : std::uint8_t {
    Gpt52, Gpt52Pro, Gpt51, Gpt51Mini, Gpt51Codex, Gpt5, Gpt5Mini, Gpt5Nano,
    O4Mini, O3, O3Mini, O1, O1Mini, O1Preview, Gpt4o, Gpt4oMini,
    Gpt4, Gpt35Turbo,
    Claude, Gemini, Llama, CodeLlama, Mistral, DeepSeek, Qwen, Cohere, Grok,
};
inline constexpr std::size_t kTokenModelCount = 27;

// Canonical names, in enumeration order.
inline constexpr std::array<std::string_view, kTokenModelCount> kTokenModelNames = {
    "gpt-5.2", "gpt-5.2-pro", "gpt-5.1", "gpt-5.1-mini", "gpt-5.1-codex", "gpt-5", "gpt-5-mini",
    "gpt-5-nano", "o4-mini", "o3", "o3-mini", "o1", "o1-mini", "o1-preview", "gpt-4o",
    "gpt-4o-mini", "gpt-4", "gpt-3.5-turbo", "claude", "gemini", "llama", "codellama",
    "mistral", "deepseek", "qwen", "cohere", "grok",
};

inline constexpr std::string_view token_model_name(TokenModel m) {
    return kTokenModelNames[static_cast<std::size_t>(m)];
}

// Token counts of one text for every model family. Sums saturate.
struct TokenCounts {
    std::uint32_t o200k = 0;
    std::uint32_t cl100k = 0;
    std::uint32_t claude = 0;
    std::uint32_t gemini = 0;
    std::uint32_t llama = 0;
    std::uint32_t mistral = 0;
    std::uint32_t deepseek = 0;
    std::uint32_t qwen = 0;
    std::uint32_t cohere = 0;
    std::uint32_t grok = 0;

    // The field that answers for a model: the o200k family reads o200k, the
    // cl100k family cl100k, codellama reads llama, the rest their own field.
    std::uint32_t get(TokenModel m) const {
        const auto v = static_cast<std::uint8_t>(m);
        if (v <= 15) return o200k;
        if (v <= 17) return cl100k;
        switch (m) {
            case TokenModel::Claude: return claude;
            case TokenModel::Gemini: return gemini;
            case TokenModel::Llama:
            case TokenModel::CodeLlama: return llama;
            case TokenModel::Mistral: return mistral;
            case TokenModel::DeepSeek: return deepseek;
            case TokenModel::Qwen: return qwen;
            case TokenModel::Cohere: return cohere;
            default: return grok;
        }
    }

    bool operator==(const TokenCounts&) const = default;
};

}  // namespace tarvelline::model

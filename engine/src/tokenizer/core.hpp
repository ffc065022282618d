#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "tokenizer/token_model.hpp"

namespace tarvelline::tokenizer {

// Byte statistics behind the calibrated estimates.
struct TextStats {
    std::uint64_t len = 0;
    std::uint32_t whitespace = 0;
    std::uint32_t newlines = 0;
    std::uint32_t punctuation = 0;
};

// Tokens of `text` for `model`, through the process-wide cache when the
// tokenizer asks for it. Never fails: a failed encoding falls back to the estimate.
std::uint32_t count_tokens_for_model(const Tokenizer& tokenizer, std::string_view text, TokenModel model);

// Counts for all ten model families.
TokenCounts count_tokens_all_models(const Tokenizer& tokenizer, std::string_view text);

// The count without the cache.
std::uint32_t count_tokens_uncached(bool exact, std::string_view text, TokenModel model);

TextStats compute_text_stats(std::string_view text);
std::uint32_t estimate_tokens(const TextStats& stats, TokenModel model);

// Lenient matching of free-form model names (as found in settings files).
std::optional<TokenModel> token_model_from_name(std::string_view name);

}  // namespace tarvelline::tokenizer

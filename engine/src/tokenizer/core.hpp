#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/token_model.hpp"
#include "tokenizer/bpe_encoder.hpp"

// Token counting: exact byte-pair counts for the OpenAI families (o200k_base for
// models 0-15, cl100k_base for 16-17), calibrated estimates for the rest, and a
// process-wide cache. Every function is total and safe to call from any thread.
// Building an encoder on first use can throw EncoderInitFault (tokenizer/encoders.hpp),
// an internal fault that no input causes.
namespace tarvelline::tokenizer {

// The counting settings of every count: exact byte-pair counts for the OpenAI
// families, and use of the process-wide cache.
struct Tokenizer {
    bool exact = true;
    bool use_cache = true;
};

// Byte statistics behind the calibrated estimates.
struct TextStats {
    std::uint64_t len = 0;
    std::uint32_t whitespace = 0;
    std::uint32_t newlines = 0;
    std::uint32_t punctuation = 0;
};

// Tokens of `text` for `model`, through the process-wide cache when the
// tokenizer asks for it. Never fails: a failed encoding falls back to the estimate.
std::uint32_t count_tokens_for_model(const Tokenizer& tokenizer, std::string_view text, model::TokenModel model);

// Counts for all ten model families.
model::TokenCounts count_tokens_all_models(const Tokenizer& tokenizer, std::string_view text);

// The count without the cache.
std::uint32_t count_tokens_uncached(bool exact, std::string_view text, model::TokenModel model);

// The exact count with one encoding (built on first use); if encoding fails, the
// estimate for `fallback_model`. Saturates at 4294967295.
std::uint32_t count_tokens_exact(Encoding encoding, std::string_view text, model::TokenModel fallback_model);

TextStats compute_text_stats(std::string_view text);
std::uint32_t estimate_tokens(const TextStats& stats, model::TokenModel model);

// Lenient matching of free-form model names (as found in settings files).
std::optional<model::TokenModel> token_model_from_name(std::string_view name);

}  // namespace tarvelline::tokenizer

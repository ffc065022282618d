/*
 * Chooses between an exact byte-pair count and a statistics-based estimate for each model,
 * optionally through a cache keyed by text hash and model. Per-model counts go through
 * count_tokens_uncached; exact counts go through count_tokens_exact, which turns any exception
 * thrown while counting into the estimate for a fallback model. Empty text returns zero before any
 * hashing or cache access.
 */
#include "tokenizer/core.hpp"

#include "tokenizer/encoders.hpp"
#include "tokenizer/token_cache.hpp"

namespace tarvelline::tokenizer {
namespace {

// Counts above 0xFFFFFFFF clamp to that value instead of wrapping.
std::uint32_t saturate_u32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

std::optional<Encoding> exact_encoding(model::TokenModel model) {
    const auto v = static_cast<std::uint8_t>(model);
    // Model values 0-15 use o200k_base and 16-17 use cl100k_base; any higher value has no exact
    // encoding and is estimated.
    if (v <= 15) return Encoding::O200kBase;
    if (v <= 17) return Encoding::Cl100kBase;
    return std::nullopt;
}

// The cache steps shared by the per-model and all-model counts: a hit returns the
// stored count; a miss counts, applies the eviction rule and stores.
template <class Count>
std::uint32_t cached(std::uint64_t h, model::TokenModel model, Count&& count) {
    if (const auto hit = token_cache_get(h, model)) return *hit;
    const std::uint32_t n = count();
    token_cache_put(h, model, n);
    return n;
}

}  // namespace

std::uint32_t count_tokens_exact(Encoding encoding, std::string_view text, model::TokenModel fallback_model) {
    // Only the count sits inside the try. An encoder build failure therefore propagates to the
    // caller instead of becoming an estimate.
    const BytePairEncoder& enc = encoder_for(encoding);  // a build failure is a fault, not a fallback
    try {
        return saturate_u32(enc.count(text));
    } catch (...) {
        return estimate_tokens(compute_text_stats(text), fallback_model);
    }
}

std::uint32_t count_tokens_uncached(bool exact, std::string_view text, model::TokenModel model) {
    if (exact) {
        if (const auto enc = exact_encoding(model)) return count_tokens_exact(*enc, text, model);
    }
    return estimate_tokens(compute_text_stats(text), model);
}

std::uint32_t count_tokens_for_model(const Tokenizer& tokenizer, std::string_view text, model::TokenModel model) {
    // Returning early keeps empty text out of the cache entirely.
    if (text.empty()) return 0;
    if (!tokenizer.use_cache) return count_tokens_uncached(tokenizer.exact, text, model);
    return cached(hash_text_for_cache(text), model,
                  [&] { return count_tokens_uncached(tokenizer.exact, text, model); });
}

model::TokenCounts count_tokens_all_models(const Tokenizer& tokenizer, std::string_view text) {
    model::TokenCounts c;
    if (text.empty()) return c;
    const std::uint64_t h = hash_text_for_cache(text);
    // The stats are computed once and reused by every estimate below, even when both exact counts
    // come from the cache.
    const TextStats s = compute_text_stats(text);
    if (tokenizer.exact) {
        // Gpt4o and Gpt4 serve both as cache keys and as fallback models for the two exact
        // encodings.
        auto o200k = [&] { return count_tokens_exact(Encoding::O200kBase, text, model::TokenModel::Gpt4o); };
        auto cl100k = [&] { return count_tokens_exact(Encoding::Cl100kBase, text, model::TokenModel::Gpt4); };
        if (tokenizer.use_cache) {
            c.o200k = cached(h, model::TokenModel::Gpt4o, o200k);
            c.cl100k = cached(h, model::TokenModel::Gpt4, cl100k);
        } else {
            c.o200k = o200k();
            c.cl100k = cl100k();
        }
    } else {
        // Without exact counting, the o200k figure is the Gpt52 estimate.
        c.o200k = estimate_tokens(s, model::TokenModel::Gpt52);
        c.cl100k = estimate_tokens(s, model::TokenModel::Gpt4);
    }
    c.claude = estimate_tokens(s, model::TokenModel::Claude);
    c.gemini = estimate_tokens(s, model::TokenModel::Gemini);
    c.llama = estimate_tokens(s, model::TokenModel::Llama);
    // These families reuse an estimate already computed instead of computing their own.
    c.mistral = c.claude;
    c.deepseek = c.claude;
    c.qwen = c.llama;
    c.grok = c.llama;
    c.cohere = estimate_tokens(s, model::TokenModel::Cohere);
    return c;
}

}  // namespace tarvelline::tokenizer

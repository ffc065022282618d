/*
 * Estimates token counts without running an encoder. compute_text_stats counts spaces and tabs,
 * line feeds and ASCII punctuation, using 16-byte SSE2 blocks where available and a byte loop for
 * the rest. estimate_tokens then turns those counts into a token count from a per-model
 * bytes-per-token ratio and fixed weights. The stats carry no model, so one stats value can be
 * estimated for several models.
 */
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tokenizer/core.hpp"

namespace tarvelline::tokenizer {
namespace {

// Printable ASCII punctuation except '?', '\\' and '_'.
// Bitwise rather than short-circuit operators keep it branch-free.
constexpr std::uint32_t is_punctuation(std::uint8_t c) {
    // Subtracting the range's low end in uint8_t wraps smaller bytes to large values, so one
    // unsigned comparison tests a whole range: 0x20 - 0x21 becomes 0xFF, which is above 0x0E.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(c - 0x21) <= 0x2F - 0x21) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c - 0x3A) <= 0x3E - 0x3A) |
           static_cast<std::uint32_t>(c == 0x40) | static_cast<std::uint32_t>(c == 0x5B) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c - 0x5D) <= 1) | static_cast<std::uint32_t>(c == 0x60) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c - 0x7B) <= 0x7E - 0x7B);
}

struct EstimateParams {
    float ratio;
    bool punctuation;
};

constexpr EstimateParams params_for(model::TokenModel m) {
    const auto v = static_cast<std::uint8_t>(m);
    // Decided by the enum's numeric value: values up to 15 use ratio 4.0 and values 16 and 17 use
    // 3.7, with punctuation off for both; only later values reach the switch.
    if (v <= 15) return {4.0f, false};
    if (v <= 17) return {3.7f, false};
    switch (m) {
        case model::TokenModel::Claude: return {3.5f, true};
        case model::TokenModel::Gemini: return {3.8f, false};
        case model::TokenModel::Llama: return {3.5f, false};
        case model::TokenModel::CodeLlama: return {3.2f, true};
        case model::TokenModel::Mistral: return {3.5f, true};
        case model::TokenModel::DeepSeek: return {3.5f, true};
        case model::TokenModel::Qwen: return {3.5f, false};
        case model::TokenModel::Cohere: return {3.6f, false};
        default: return {3.5f, false};  // grok
    }
}

std::uint32_t saturate_u32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

struct ByteCounts {
    std::uint64_t blank = 0, newline = 0, punct = 0;

    void add_scalar(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t c = p[i];
            blank += static_cast<std::uint32_t>(c == 0x20) | static_cast<std::uint32_t>(c == 0x09);
            newline += static_cast<std::uint32_t>(c == 0x0A);
            punct += is_punctuation(c);
        }
    }

#if defined(__SSE2__)
    // 16 bytes a step: each class test yields 0xFF per matching byte, subtracted
    // into byte-wide counters that are summed before they can wrap.
    static __m128i in_range(__m128i x, std::uint8_t lo, std::uint8_t hi) {
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
        // d = x - lo wraps like the scalar test, and min(d, hi - lo) equals d exactly when d <= hi
        // - lo unsigned, so matching bytes become 0xFF.
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    }
    static __m128i equal(__m128i x, std::uint8_t v) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(v))); }
    static std::uint64_t sum_bytes(__m128i v) {
        // Sums the 16 bytes against zero into two 64-bit halves, which are added to give the
        // block's total.
        const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
    }

    std::size_t add_vector(const std::uint8_t* p, std::size_t n) {
        std::size_t i = 0;
        while (n - i >= 16) {
            __m128i b = _mm_setzero_si128(), nl = _mm_setzero_si128(), q = _mm_setzero_si128();
            // Each step adds at most 1 to each byte lane, so 255 steps leave a lane at most 255
            // before the block is summed and reset.
            for (int step = 0; step < 255 && n - i >= 16; ++step, i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                b = _mm_sub_epi8(b, _mm_or_si128(equal(x, 0x20), equal(x, 0x09)));
                nl = _mm_sub_epi8(nl, equal(x, 0x0A));
                const __m128i punct = _mm_or_si128(
                    _mm_or_si128(_mm_or_si128(in_range(x, 0x21, 0x2F), in_range(x, 0x3A, 0x3E)),
                                 _mm_or_si128(equal(x, 0x40), equal(x, 0x5B))),
                    _mm_or_si128(_mm_or_si128(in_range(x, 0x5D, 0x5E), equal(x, 0x60)), in_range(x, 0x7B, 0x7E)));
                q = _mm_sub_epi8(q, punct);
            }
            blank += sum_bytes(b);
            newline += sum_bytes(nl);
            punct += sum_bytes(q);
        }
        // Bytes consumed, always a multiple of 16; fewer than 16 are left for add_scalar.
        return i;
    }
#else
    // Without SSE2 nothing is consumed, so add_scalar counts the whole text.
    std::size_t add_vector(const std::uint8_t*, std::size_t) { return 0; }
#endif
};

}  // namespace

TextStats compute_text_stats(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    ByteCounts counts;
    const std::size_t done = counts.add_vector(p, text.size());
    counts.add_scalar(p + done, text.size() - done);
    TextStats s;
    s.len = text.size();
    s.whitespace = saturate_u32(counts.blank);
    s.newlines = saturate_u32(counts.newline);
    s.punctuation = saturate_u32(counts.punct);
    return s;
}

// Single-precision arithmetic in this exact order (the build disables contraction
// into fused multiply-adds), so every platform gives the same counts.
std::uint32_t estimate_tokens(const TextStats& stats, model::TokenModel model) {
    const EstimateParams p = params_for(model);
    // Example with ratio 4.0 and no punctuation: len 100, no whitespace and one newline give 25,
    // then 25.5, and ceil gives 26.
    float t = static_cast<float>(stats.len) / p.ratio;
    t = t - static_cast<float>(stats.whitespace) * 0.3f;
    t = static_cast<float>(stats.newlines) * 0.5f + t;
    if (p.punctuation) t = static_cast<float>(stats.punctuation) * 0.3f + t;
    t = std::ceil(t);
    // A result of zero or below becomes 1, so empty text, or text whose whitespace outweighs its
    // length, still counts as one token.
    t = std::fmax(t, 1.0f);
    // 4294967040 is the largest float below 2^32, so any larger float would not fit in the cast
    // and saturates instead.
    if (t > 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(t);
}

}  // namespace tarvelline::tokenizer

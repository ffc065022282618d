// Text statistics, calibrated estimates, model routing and the lenient name matcher.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "tokenizer/core.hpp"

namespace tarvelline::tokenizer {
namespace {

using M = model::TokenModel;

// Only ' ' and '\t' count as whitespace and only '\n' as a newline. Punctuation is printable ASCII
// that is neither a letter nor a digit, less the three excluded symbols. Every byte adds to len.
TEST(TokenizerStats, CountsBytesByKind) {
    struct Row {
        std::string text;
        std::uint64_t len;
        std::uint32_t whitespace, newlines, punctuation;
    };
    const Row rows[] = {
        {"a\n", 2, 0, 1, 0},
        {" \t\r\n\v\f", 6, 2, 1, 0},  // \r, \v and \f count toward the length only
        {"{.?_\\", 5, 0, 0, 2},       // '?', '_' and '\\' are not punctuation
        {"!\"#$%&'()*+,-./:;<=>@[]^`{|}~", 29, 0, 0, 29},
        {"AZaz09", 6, 0, 0, 0},
        {"\xc3\xa9\xc2\xa0\xe3\x80\x80", 7, 0, 0, 0},  // non-ASCII bytes, U+00A0 and U+3000 too
    };
    for (const Row& r : rows) {
        const TextStats s = compute_text_stats(r.text);
        EXPECT_EQ(s.len, r.len) << r.text;
        EXPECT_EQ(s.whitespace, r.whitespace) << r.text;
        EXPECT_EQ(s.newlines, r.newlines) << r.text;
        EXPECT_EQ(s.punctuation, r.punctuation) << r.text;
    }
}

TEST(TokenizerStats, LongTextsMatchAByteByByteCount) {
    // Long enough for the block-wise counting (16 bytes a step, sums every 255
    // steps) and its byte tail; all 256 byte values occur.
    std::mt19937 rng(5);
    // 4080 is 255 * 16, so these lengths sit on either side of the 16-byte step and of the
    // periodic summing. 100000 spans many sums and ends in a byte tail.
    for (std::size_t len : {15u, 16u, 17u, 4079u, 4080u, 4081u, 100000u}) {
        std::string text(len, '\0');
        // mt19937 seeded with 5 gives the same byte mix on every run.
        for (char& c : text) c = static_cast<char>(rng() & 0xFF);
        std::uint64_t ws = 0, nl = 0, punct = 0;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            ws += c == ' ' || c == '\t';
            nl += c == '\n';
            // This is the byte-by-byte rule the fast count must match. The range test runs first,
            // so std::isalnum only ever sees ASCII values.
            punct += c >= 0x21 && c <= 0x7E && !std::isalnum(c) && c != '?' && c != '\\' && c != '_';
        }
        const TextStats s = compute_text_stats(text);
        EXPECT_EQ(s.len, len);
        EXPECT_EQ(s.whitespace, ws) << len;
        EXPECT_EQ(s.newlines, nl) << len;
        EXPECT_EQ(s.punctuation, punct) << len;
    }
}

// The rows cover every estimate family, the floor of one token, float rounding and saturation. For
// Gpt52 a text with no whitespace or symbols costs len / 4. That gives 2^24 + 1 bytes -> 2^24 / 4
// = 4194304 and 17179868160 -> 4294967040, while 2^34 bytes would give 2^32, which does not fit
// and saturates to 4294967295.
TEST(TokenizerEstimate, SinglePrecisionRows) {
    struct Row {
        std::uint64_t len;
        std::uint32_t whitespace, newlines, punctuation;
        M model;
        std::uint32_t expected;
    };
    // Expected values computed with every step rounded to single precision.
    const Row rows[] = {
        {8, 8, 0, 0, M::Claude, 1},  // ceil(8/3.5 - 2.4) = 0, raised to 1
        {2, 0, 1, 0, M::Claude, 2},  // ceil(2/3.5 + 0.5)
        {11, 1, 0, 0, M::Claude, 3},
        {11, 1, 0, 0, M::Gpt4, 3},
        {11, 1, 0, 0, M::Gpt52, 3},
        {1000, 150, 40, 120, M::Claude, 297},
        {1000, 150, 40, 120, M::CodeLlama, 324},
        {1000, 150, 40, 120, M::Llama, 261},
        {1000, 150, 40, 120, M::Gemini, 239},
        {1000, 150, 40, 120, M::Cohere, 253},
        {1000, 150, 40, 120, M::Gpt4, 246},
        {1000, 150, 40, 120, M::Gpt35Turbo, 246},
        {1000, 150, 40, 120, M::Mistral, 297},
        {1000, 150, 40, 120, M::DeepSeek, 297},
        {1000, 150, 40, 120, M::Qwen, 261},
        {1000, 150, 40, 120, M::Grok, 261},
        {1000, 150, 40, 120, M::O3, 225},
        {37, 0, 0, 0, M::Gpt4, 10},
        {36, 0, 0, 0, M::Cohere, 10},
        {35, 0, 0, 0, M::Claude, 10},
        {3, 10, 0, 0, M::Qwen, 1},
        {100, 0, 0, 100, M::DeepSeek, 59},
        {16777217, 0, 0, 0, M::Gpt52, 4194304},  // 2^24 + 1 rounds to 2^24 in single precision
        {16777219, 0, 0, 0, M::Llama, 4793492},
        {123456789, 10000000, 5000000, 3000000, M::Claude, 35673368},
        {17179868160, 0, 0, 0, M::Gpt52, 4294967040},  // exactly the largest float below 2^32
        {17179869184, 0, 0, 0, M::Gpt52, 4294967295},  // saturates
        {std::uint64_t{1} << 40, 0, 0, 0, M::Gpt5, 4294967295},
    };
    for (const Row& r : rows) {
        // The stats are built directly, so lengths up to 2^40 can be tried without a text of that
        // size.
        const TextStats s{r.len, r.whitespace, r.newlines, r.punctuation};
        EXPECT_EQ(estimate_tokens(s, r.model), r.expected)
            << model::token_model_name(r.model) << " len " << r.len << " ws " << r.whitespace;
    }
}

// A text whose counts differ for every encoding and estimate family, so each
// route shows in the number.
const std::string kRoutingText =
    "def parse(line):\n    key, _, value = line.partition('=')  # split once\n    return {key.strip(): value}\n";

TEST(TokenizerRouting, AllModelsRouteToTheirEncodingOrEstimate) {
    const TextStats stats = compute_text_stats(kRoutingText);
    // The two reference counts are taken with Gpt4o and Gpt4 as the model arguments. They must
    // differ on this text so that a model sent to the wrong encoding cannot pass.
    const std::uint32_t o200k = count_tokens_exact(Encoding::O200kBase, kRoutingText, M::Gpt4o);
    const std::uint32_t cl100k = count_tokens_exact(Encoding::Cl100kBase, kRoutingText, M::Gpt4);
    ASSERT_NE(o200k, cl100k);
    for (std::size_t v = 0; v < model::kTokenModelCount; ++v) {
        const auto m = static_cast<M>(v);
        const std::uint32_t estimate = estimate_tokens(stats, m);
        std::uint32_t expected_exact = estimate;
        // Model values 0 to 15 count with o200k and 16 to 17 with cl100k. Every later value has no
        // exact encoding and gives its estimate even when exact counting is on.
        if (v <= 15) expected_exact = o200k;
        else if (v <= 17) expected_exact = cl100k;
        EXPECT_EQ(count_tokens_uncached(true, kRoutingText, m), expected_exact) << model::token_model_name(m);
        // With exact counting off, every model reports its own estimate, including models that
        // have an encoding.
        EXPECT_EQ(count_tokens_uncached(false, kRoutingText, m), estimate) << model::token_model_name(m);
        if (v <= 17) {
            // Only models with an exact encoding must differ from the estimate; for the others the
            // two are the same number by design.
            EXPECT_NE(estimate, expected_exact) << model::token_model_name(m);
        }
        // With the cache off (second flag false), the public entry point must give the same result
        // as the uncached route.
        EXPECT_EQ(count_tokens_for_model(Tokenizer{true, false}, kRoutingText, m), expected_exact);
    }
}

TEST(TokenizerRouting, AllModelCountsFillEachFieldFromItsFamily) {
    const TextStats s = compute_text_stats(kRoutingText);
    // Exact counting fills o200k and cl100k from the encodings. Every other field takes its
    // family's estimate whatever the flag.
    const model::TokenCounts exact = count_tokens_all_models(Tokenizer{true, false}, kRoutingText);
    EXPECT_EQ(exact.o200k, count_tokens_exact(Encoding::O200kBase, kRoutingText, M::Gpt4o));
    EXPECT_EQ(exact.cl100k, count_tokens_exact(Encoding::Cl100kBase, kRoutingText, M::Gpt4));
    EXPECT_EQ(exact.claude, estimate_tokens(s, M::Claude));
    EXPECT_EQ(exact.gemini, estimate_tokens(s, M::Gemini));
    EXPECT_EQ(exact.llama, estimate_tokens(s, M::Llama));
    EXPECT_EQ(exact.mistral, estimate_tokens(s, M::Mistral));
    EXPECT_EQ(exact.deepseek, estimate_tokens(s, M::DeepSeek));
    EXPECT_EQ(exact.qwen, estimate_tokens(s, M::Qwen));
    EXPECT_EQ(exact.cohere, estimate_tokens(s, M::Cohere));
    EXPECT_EQ(exact.grok, estimate_tokens(s, M::Grok));

    // codellama has an estimate of its own but reads the llama field.
    EXPECT_NE(estimate_tokens(s, M::CodeLlama), estimate_tokens(s, M::Llama));
    for (std::size_t v = 0; v < model::kTokenModelCount; ++v) {
        const auto m = static_cast<M>(v);
        const std::uint32_t single = count_tokens_uncached(true, kRoutingText, m);
        // get maps each model to its family field. CodeLlama is the one model whose own count
        // differs from what get returns, because it reads the shared llama field.
        if (m == M::CodeLlama) {
            EXPECT_EQ(exact.get(m), exact.llama);
        } else {
            EXPECT_EQ(exact.get(m), single) << model::token_model_name(m);
        }
    }

    // With exact counting off, o200k falls back to Gpt52's estimate and cl100k to Gpt4's. Fields
    // that were estimates already are unchanged.
    const model::TokenCounts estimated = count_tokens_all_models(Tokenizer{false, false}, kRoutingText);
    EXPECT_EQ(estimated.o200k, estimate_tokens(s, M::Gpt52));
    EXPECT_EQ(estimated.cl100k, estimate_tokens(s, M::Gpt4));
    EXPECT_EQ(estimated.claude, exact.claude);
}

// Empty text costs 0 under all four flag combinations, although the estimate raises any non-empty
// text to at least one token.
TEST(TokenizerRouting, EmptyTextCostsNothing) {
    for (const Tokenizer t : {Tokenizer{true, true}, Tokenizer{true, false}, Tokenizer{false, true}, Tokenizer{false, false}}) {
        for (std::size_t v = 0; v < model::kTokenModelCount; ++v)
            EXPECT_EQ(count_tokens_for_model(t, "", static_cast<M>(v)), 0u);
        EXPECT_EQ(count_tokens_all_models(t, ""), model::TokenCounts{});
    }
    // A non-empty text of spaces only still costs one token by estimate.
    EXPECT_EQ(count_tokens_uncached(false, "        ", M::Claude), 1u);
}

TEST(TokenizerModelNames, LenientMatching) {
    struct Row {
        const char* name;
        std::optional<M> expected;
    };
    // The rows pin the matching rules by example. Case is ignored and separators may be dropped,
    // as in GPT52 and gpt52pro. An extra trailer after a variant often drops back to the base
    // model: gpt-5.2-pro-2026 gives Gpt52 and gpt-4o-mini-tts gives Gpt4o, though gpt-4o-mini with
    // a date keeps Gpt4oMini. Some names match nothing: o4 alone, o4-mini-high, gpt-4.1, a leading
    // space and the openai/ prefix. Families such as codellama, mistral and cohere also accept
    // other forms, like x-codellama, codestral and command-a.
    const Row rows[] = {
        {"gpt-5.2", M::Gpt52}, {"GPT52", M::Gpt52}, {"gpt-52", M::Gpt52},
        {"gpt-5.2-pro", M::Gpt52Pro}, {"gpt52pro", M::Gpt52Pro}, {"gpt-52-pro", M::Gpt52Pro},
        {"gpt-5.2-pro-2026", M::Gpt52}, {"gpt5.2-codex", M::Gpt52},
        {"gpt-5.1", M::Gpt51}, {"gpt-51", M::Gpt51}, {"gpt-5.1-mini", M::Gpt51Mini}, {"gpt-51-mini", M::Gpt51Mini},
        {"gpt-5.1-codex", M::Gpt51Codex}, {"gpt5.1-codex", M::Gpt51Codex}, {"gpt-5.1-codex-max", M::Gpt51},
        {"gpt-5", M::Gpt5}, {"gpt5", M::Gpt5}, {"gpt-5-mini", M::Gpt5Mini}, {"gpt5-nano", M::Gpt5Nano},
        {"gpt-5-mini-2025-08-07", M::Gpt5},
        {"o4-mini", M::O4Mini}, {"o4mini", M::O4Mini}, {"o4-mini-high", std::nullopt}, {"o4", std::nullopt},
        {"o3", M::O3}, {"o3-pro", M::O3}, {"o3-mini", M::O3Mini}, {"o3mini", M::O3Mini},
        {"o1", M::O1}, {"o1-2024-12-17", M::O1}, {"o1-mini", M::O1Mini}, {"o1preview", M::O1Preview},
        {"GPT-4O-MINI", M::Gpt4oMini}, {"gpt-4o-mini-2024-07-18", M::Gpt4oMini}, {"gpt-4o-mini-tts", M::Gpt4o},
        {"gpt-4o", M::Gpt4o}, {"gpt4o", M::Gpt4o}, {"gpt-4o-2024-08-06", M::Gpt4o},
        {"gpt-4", M::Gpt4}, {"gpt-4-turbo-preview", M::Gpt4}, {"gpt-4-0613", M::Gpt4},
        {"gpt-4-4o", std::nullopt}, {"gpt-4.1", std::nullopt}, {"openai/gpt-4o", std::nullopt},
        {"gpt-3.5-turbo", M::Gpt35Turbo}, {"gpt-3.5", M::Gpt35Turbo}, {"gpt-35-turbo-16k", M::Gpt35Turbo},
        {"gpt3.5-turbo", M::Gpt35Turbo}, {"gpt-3.5-turbo-instruct", M::Gpt35Turbo},
        {"claude", M::Claude}, {"Claude-3-Opus", M::Claude}, {"claude_x", M::Claude},
        {"gemini-1.5-pro", M::Gemini}, {"llama-code", M::CodeLlama}, {"llama-3-70b", M::Llama},
        {"llama-3-code", std::nullopt}, {"codellama-34b", M::CodeLlama}, {"x-codellama", M::CodeLlama},
        {"meta/code-llama", M::CodeLlama}, {"mistral-large", M::Mistral}, {"codestral", M::Mistral},
        {"magistral", M::Mistral}, {"devstral", M::Mistral}, {"deepseek-coder", M::DeepSeek},
        {"qwen2.5", M::Qwen}, {"cohere", M::Cohere}, {"command-a", M::Cohere}, {"grok-4", M::Grok},
        {"", std::nullopt}, {" claude", std::nullopt}, {"gpt", std::nullopt}, {"unknown", std::nullopt},
        {"\xc3\x9f", std::nullopt},
        // Full Unicode lower-casing: the Kelvin sign lower-cases to 'k'; U+0130 (I with
        // dot above) to "i\u0307", which no rule accepts.
        {"GRO\xe2\x84\xaa", M::Grok}, {"GEM\xc4\xb0NI", std::nullopt},
    };
    // Comparing std::optional values means a wrong model and a wrongly missing or present nullopt
    // both fail, and the name is printed on failure.
    for (const Row& r : rows) EXPECT_EQ(token_model_from_name(r.name), r.expected) << r.name;
}

}  // namespace
}  // namespace tarvelline::tokenizer

// The process-wide token-count cache: key, hash, eviction and concurrent use.
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <string>
#include <vector>

#include "tokenizer/core.hpp"
#include "tokenizer/siphash.hpp"
#include "tokenizer/token_cache.hpp"

namespace tarvelline::tokenizer {
namespace {

using M = model::TokenModel;

TEST(TokenizerCacheHash, SipHash13WithZeroKeysOverTextAndTerminator) {
    // Values of CPython's SipHash-1-3 (hash randomisation off, so both keys are
    // zero) over the same bytes followed by 0xFF.
    const std::pair<std::string, std::uint64_t> rows[] = {
        {"", 3476900567878811119ull},
        {"a", 8186225505942432243ull},
        {"hello", 16156531084128653017ull},
        {"1234567", 13377084036623622212ull},  // the terminator completes the first block
        {"12345678", 4669193037608055501ull},
        {"0123456789abcdef", 4385730782170763467ull},
        {"h\xc3\xa9llo w\xc3\xb6rld \xe2\x80\x94 \xe4\xb8\xad\xe6\x96\x87", 279521977400965295ull},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(hash_text_for_cache(text), expected) << text;
}

TEST(TokenizerCacheHash, SipHashCoreMatchesPublishedVectorAndStreams) {
    // SipHash-2-4 vector of the reference paper: key 00..0f, message 00..0e.
    std::uint8_t msg[15];
    for (int i = 0; i < 15; ++i) msg[i] = static_cast<std::uint8_t>(i);
    const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
    SipHasher<2, 4> whole(k0, k1);
    whole.write(msg, 15);
    EXPECT_EQ(whole.finish(), 0xa129ca6149be45e5ull);
    SipHasher<2, 4> empty(k0, k1);
    EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ull);
    // Writing in pieces of any size gives the same hash.
    for (std::size_t step = 1; step < 15; ++step) {
        SipHasher<2, 4> h(k0, k1);
        for (std::size_t i = 0; i < 15; i += step) h.write(msg + i, std::min(step, 15 - i));
        EXPECT_EQ(h.finish(), 0xa129ca6149be45e5ull) << step;
    }
}

// Texts no other test counts, so their cache entries are this test's own.
std::string unique_text(const char* tag, std::size_t i) {
    static std::atomic<std::uint64_t> serial{0};
    return std::string(tag) + "-" + std::to_string(serial++) + "-" + std::to_string(i) + " for the cache test";
}

TEST(TokenizerCache, HitReturnsStoredCountWhateverTheFlags) {
    const std::string text = unique_text("flags", 0);
    const std::uint32_t estimate = count_tokens_uncached(false, text, M::Gpt4o);
    const std::uint32_t exact = count_tokens_uncached(true, text, M::Gpt4o);
    ASSERT_NE(estimate, exact);
    // The key holds no flags: an estimate stored for gpt-4o answers an exact count
    // later, and count_tokens_all_models shares the (hash, gpt-4o) entry.
    EXPECT_EQ(count_tokens_for_model(Tokenizer{false, true}, text, M::Gpt4o), estimate);
    EXPECT_EQ(count_tokens_for_model(Tokenizer{true, true}, text, M::Gpt4o), estimate);
    EXPECT_EQ(count_tokens_all_models(Tokenizer{true, true}, text).o200k, estimate);
    EXPECT_EQ(token_cache_get(hash_text_for_cache(text), M::Gpt4o), estimate);
    // Without the cache the count is computed afresh.
    EXPECT_EQ(count_tokens_for_model(Tokenizer{true, false}, text, M::Gpt4o), exact);
    // count_tokens_all_models stores the exact cl100k count under gpt-4.
    const std::string other = unique_text("flags", 1);
    const model::TokenCounts counts = count_tokens_all_models(Tokenizer{true, true}, other);
    EXPECT_EQ(token_cache_get(hash_text_for_cache(other), M::Gpt4), counts.cl100k);
    EXPECT_EQ(token_cache_get(hash_text_for_cache(other), M::Claude), std::nullopt);  // estimates are not cached there
}

TEST(TokenizerCache, EmptiesEverythingOnceTheLimitIsReached) {
    const Tokenizer cached{false, true};
    const std::string first = unique_text("evict", 0);
    count_tokens_for_model(cached, first, M::Claude);
    bool evicted = false;
    for (std::size_t i = 1; i <= kTokenCacheLimit + 1 && !evicted; ++i) {
        const std::size_t before = token_cache_size();
        ASSERT_LE(before, kTokenCacheLimit);
        count_tokens_for_model(cached, unique_text("evict", i), M::Claude);
        const std::size_t after = token_cache_size();
        if (before >= kTokenCacheLimit) {
            EXPECT_EQ(after, 1u);  // emptied wholesale, then the new entry
            evicted = true;
        } else {
            EXPECT_EQ(after, before + 1);
        }
    }
    ASSERT_TRUE(evicted);
    EXPECT_EQ(token_cache_get(hash_text_for_cache(first), M::Claude), std::nullopt);
    // A hit never evicts: the cache keeps its one entry through repeated lookups.
    const std::string last = unique_text("evict-last", 0);
    count_tokens_for_model(cached, last, M::Claude);
    const std::size_t size = token_cache_size();
    for (int i = 0; i < 10; ++i) count_tokens_for_model(cached, last, M::Claude);
    EXPECT_EQ(token_cache_size(), size);
}

TEST(TokenizerCache, ConcurrentUseFromThePoolGivesCorrectCounts) {
    // 6000 texts x 27 models exceed the limit, so emptying runs while other
    // workers read and insert.
    constexpr std::size_t kTexts = 6000;
    std::vector<std::string> texts(kTexts);
    std::vector<std::uint32_t> expected(kTexts * model::kTokenModelCount);
    for (std::size_t t = 0; t < kTexts; ++t) {
        texts[t] = unique_text("hammer", t) + std::string(t % 13, '!') + (t % 2 ? " it's\r\n" : " x  y");
        for (std::size_t m = 0; m < model::kTokenModelCount; ++m)
            expected[t * model::kTokenModelCount + m] = count_tokens_uncached(true, texts[t], static_cast<M>(m));
    }
    std::atomic<int> wrong{0};
    const std::size_t jobs = expected.size() * 3;
    tbb::parallel_for(std::size_t{0}, jobs, [&](std::size_t j) {
        const std::size_t key = (j * 7919) % expected.size();
        const std::size_t t = key / model::kTokenModelCount;
        const auto m = static_cast<M>(key % model::kTokenModelCount);
        if (count_tokens_for_model(Tokenizer{true, true}, texts[t], m) != expected[key]) ++wrong;
        if (j % 97 == 0 && count_tokens_all_models(Tokenizer{true, true}, texts[t]).o200k !=
                               expected[t * model::kTokenModelCount + static_cast<std::size_t>(M::Gpt4o)])
            ++wrong;
    });
    EXPECT_EQ(wrong.load(), 0);
    // The limit is approximate under concurrency, but never far off.
    EXPECT_LE(token_cache_size(), kTokenCacheLimit + 1024);
}

}  // namespace
}  // namespace tarvelline::tokenizer

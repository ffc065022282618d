// Exact counts against the reference tokenizer's counts for the fixture texts.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>

#include "tokenizer/core.hpp"
#include "tokenizer/encoders.hpp"
#include "tokenizer_fixtures.hpp"

namespace tarvelline::tokenizer {
namespace {

using testing::CountCase;
using testing::escaped;

void expect_reference_counts(const std::vector<CountCase>& cases) {
    ASSERT_FALSE(cases.empty());
    int failures = 0;
    for (const CountCase& c : cases) {
        const std::uint32_t o200k = count_tokens_exact(Encoding::O200kBase, c.text, model::TokenModel::Gpt4o);
        const std::uint32_t cl100k = count_tokens_exact(Encoding::Cl100kBase, c.text, model::TokenModel::Gpt4);
        if (o200k != c.o200k || cl100k != c.cl100k) {
            ADD_FAILURE() << c.name << ": o200k " << o200k << " (reference " << c.o200k << "), cl100k " << cl100k
                          << " (reference " << c.cl100k << ") for \"" << escaped(c.text) << "\"";
            if (++failures == 20) return;
        }
    }
}

TEST(TokenizerReference, NamedCasesMatchBothEncodings) { expect_reference_counts(testing::read_count_cases("cases.txt")); }

TEST(TokenizerReference, RandomMixturesMatchBothEncodings) {
    expect_reference_counts(testing::read_count_cases("random_cases.txt"));
}

TEST(TokenizerReference, SourceFilesMatchBothEncodings) {
    std::istringstream table(testing::read_file(testing::fixture_dir() + "source_counts.tsv"));
    std::string line;
    int files = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string name;
        std::uint32_t o200k = 0, cl100k = 0;
        ASSERT_TRUE(row >> name >> o200k >> cl100k) << line;
        const std::string text = testing::read_file(testing::fixture_dir() + "sources/" + name);
        EXPECT_EQ(count_tokens_exact(Encoding::O200kBase, text, model::TokenModel::Gpt4o), o200k) << name;
        EXPECT_EQ(count_tokens_exact(Encoding::Cl100kBase, text, model::TokenModel::Gpt4), cl100k) << name;
        ++files;
    }
    EXPECT_GE(files, 6);
}

// A view into a larger buffer counts like the same text on its own: nothing past
// the view's end (here letters that would extend the last word) is looked at.
TEST(TokenizerReference, CountsAreIndependentOfSurroundingMemory) {
    const std::string text = "it's 123456 ok\r\n  end";
    const std::string padded = "xx" + text + "yy";
    const std::string_view view(padded.data() + 2, text.size());
    EXPECT_EQ(count_tokens_exact(Encoding::O200kBase, view, model::TokenModel::Gpt4o),
              count_tokens_exact(Encoding::O200kBase, text, model::TokenModel::Gpt4o));
    EXPECT_EQ(count_tokens_exact(Encoding::Cl100kBase, view, model::TokenModel::Gpt4),
              count_tokens_exact(Encoding::Cl100kBase, text, model::TokenModel::Gpt4));
}

// One letter repeated a million times is a single pre-tokenizer piece; merging it
// must stay O(n log n). The reference gives 12500 tokens for 100000 'a' (one token
// per 8 letters, the longest run of 'a' in both vocabularies), so 2^20 letters
// give 2^17 tokens.
// Processor time of the whole process: unlike wall time, it does not grow
// when other work on a loaded machine takes the processor away.
double process_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(TokenizerReference, MegabyteOfOneLetterIsFast) {
    const std::string text(std::size_t{1} << 20, 'a');
    for (Encoding e : {Encoding::O200kBase, Encoding::Cl100kBase}) {
        encoder_for(e);  // leave the one-time build out of the timing
        const double start = process_seconds();
        const std::uint32_t n = count_tokens_exact(e, text, model::TokenModel::Gpt4o);
        const double elapsed = process_seconds() - start;
        EXPECT_EQ(n, 131072u) << encoding_name(e);
        EXPECT_LT(elapsed, 3.0) << encoding_name(e);
    }
}

TEST(TokenizerReference, InvalidUtf8IsCountedWithoutFailing) {
    // Bytes that start no valid sequence count as single characters of their own.
    const std::string cases[] = {"\xff", "\xc3", "a\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf x",
                                 std::string("\0a\0", 3), "ok\x80\x80\x80 fine", "\xe4\xb8"};
    for (const std::string& s : cases) {
        for (Encoding e : {Encoding::O200kBase, Encoding::Cl100kBase}) {
            const std::uint32_t n = count_tokens_exact(e, s, model::TokenModel::Gpt4o);
            EXPECT_GE(n, 1u) << escaped(s);
            EXPECT_LE(n, s.size()) << escaped(s);
        }
    }
}

}  // namespace
}  // namespace tarvelline::tokenizer

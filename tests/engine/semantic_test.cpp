/*
 * Pins the semantic compressor's behaviour down with literal examples for semantic_compress_text,
 * split_into_chunks, find_break_point, saturating_count, format_no_decimals and
 * SemanticError::display. Helpers in the anonymous namespace build inputs whose outputs can be
 * written out by hand. These are seeded prose with no "\n" or ". ", repeated patterns, and
 * paragraphs joined by blank lines. The compressor tests run from short texts, through pattern and
 * line folds, to chunk selection under budget ratios that are zero, negative, NaN or infinite. The
 * chunking tests check that splitting loses no byte other than separators and cuts only between
 * UTF-8 characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "semantic/chunking.hpp"
#include "semantic/float_count.hpp"
#include "semantic/semantic.hpp"

namespace sem = tarvelline::semantic;

namespace {

// Non-finite values, used as ratios and thresholds to check how the compressor clamps them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Only budget_ratio differs from the default config. A non-string result fails the current test
// without aborting it and comes back as an empty string, so the later comparisons still run.
std::string compress(std::string_view text, float ratio = 0.5f) {
    sem::SemanticConfig config;
    config.budget_ratio = ratio;
    sem::SemanticResult result = sem::semantic_compress_text(config, text);
    EXPECT_TRUE(std::holds_alternative<std::string>(result));
    return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : std::string();
}

std::string repeat(std::string_view s, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += s;
    return out;
}

// Deterministic prose: lower-case words and single spaces, exactly `bytes`
// long, without "\n", ". " or any repetition the folds could pick up.
std::string prose(std::uint32_t seed, std::size_t bytes) {
    std::string out;
    // The seed goes through one multiply-add before the generator starts. Unsigned 32-bit
    // arithmetic wraps here, so any seed is accepted.
    std::uint32_t state = seed * 2654435761u + 12345u;
    // Linear congruential step that returns the upper 24 bits of the new state.
    auto next = [&state] { state = state * 1664525u + 1013904223u; return state >> 8; };
    while (out.size() < bytes) {
        if (!out.empty()) out += ' ';
        // Words are 2 to 8 letters long (2 plus 0..6).
        const std::size_t word = 2 + next() % 7;
        for (std::size_t i = 0; i < word; ++i) out += static_cast<char>('a' + next() % 26);
    }
    // The loop can overshoot by most of a word; resizing cuts the text to exactly `bytes`, and the
    // last word may be left shorter.
    out.resize(bytes);
    // If the cut lands just after a word, the final byte is a space; turning it into 'z' keeps the
    // text from ending in white space.
    if (out.back() == ' ') out.back() = 'z';
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// Paragraph i comes from seed i + 1, so the tests can rebuild the kept subset by indexing the
// returned vector.
std::vector<std::string> paragraphs(std::size_t count, std::size_t bytes) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(prose(static_cast<std::uint32_t>(i + 1), bytes));
    return out;
}

// Checks only the shape of each sequence: the lead-byte pattern gives the length, and the
// following bytes must match 10xxxxxx. The code point is never decoded.
bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // Example: 0xE2 >> 4 is 0xE, giving length 3; 0xF8 >> 3 is 0x1F, which matches no pattern
        // and gives 0 (invalid).
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A sequence that would run past the end of the string counts as invalid.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Texts rejoined with different line breaks can be compared byte for byte once every "\n" is
// removed.
std::string without_newlines(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\n') out += c;
    return out;
}

}  // namespace

// --- The examples of the compressor's contract -----------------------------------

TEST(SemanticCompress, ShortTextsComeBackUnchanged) {
    // A 99-byte prose text comes back unchanged at ratio 1.0, and also at 2.5, which is above 1.
    EXPECT_EQ(compress("", 0.5f), "");
    EXPECT_EQ(compress("123456789", 0.5f), "123456789");
    const std::string under_min = prose(7, 99);
    EXPECT_EQ(compress(under_min, 1.0f), under_min);
    EXPECT_EQ(compress(under_min, 2.5f), under_min);
}

TEST(SemanticCompress, ShortTextIsCutAtTheLastSpacePastHalfTheBudget) {
    // 27 bytes at 0.5 give a target of 13, since 13.5 is truncated. The last space before 13 is at
    // 12, which is past half of 13, so "hello world," is kept. The note reports 12 of 27.
    EXPECT_EQ(compress("hello world, this is a test", 0.5f),
              "hello world,\n/* ... truncated to 50% (12 of 27 chars) ... */");
}

TEST(SemanticCompress, RepeatedPatternIsFoldedWithTheShortestPeriod) {
    const std::string ab = repeat("ab", 150);
    // The period is 2 ("ab"), not 4 or 6. 150 × 0.5 = 75 copies would be shown, but the count is
    // capped at 5, so 10 bytes appear. Any text after the run is kept, trimmed of its surrounding
    // white space.
    EXPECT_EQ(compress(ab, 0.5f), "ababababab\n/* ... pattern repeated 150 times (showing 5) ... */");
    EXPECT_EQ(compress(ab + "\n  tail  ", 0.5f),
              "ababababab\n/* ... pattern repeated 150 times (showing 5) ... */\ntail");
}

TEST(SemanticCompress, PatternFoldShowsCeilOfRatioCopiesWithinOneToFive) {
    const std::string xyz = repeat("xyz ", 60);  // trailing space trimmed from the head
    struct Case {
        float ratio;
        std::string head;
        int shown;
    };
    // The period here is the 4-byte "xyz ", and its 60 copies fill all 240 bytes of the text.
    const std::vector<Case> cases = {
        {0.02f, "xyz xyz", 2},  // ceil(1.2)
        {0.0f, "xyz", 1},
        {-3.0f, "xyz", 1},
        {-kInf, "xyz", 1},
        {kInf, "xyz xyz xyz xyz xyz", 5},
        {kNaN, "", 0},  // NaN passes the limits and converts to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(compress(xyz, c.ratio),
                  c.head + "\n/* ... pattern repeated 60 times (showing " + std::to_string(c.shown) + ") ... */");
    }
}

TEST(SemanticCompress, WhiteSpacePatternsAreNeverFolded) {
    const std::string text = std::string(250, ' ') + "some text here";
    // 250 + 14 = 264 bytes gives a target of 132. The last space before it is at 131, so 131 bytes
    // are counted as kept. All of them are spaces, and none appear in the output.
    EXPECT_EQ(compress(text, 0.5f), "\n/* ... truncated to 50% (131 of 264 chars) ... */");
    // Unicode white space counts too: U+3000 repeated.
    const std::string ideographic = repeat("\xE3\x80\x80", 90) + "x";
    EXPECT_EQ(compress(ideographic, 1.0f).find("pattern repeated"), std::string::npos);
}

TEST(SemanticCompress, PatternCopiesMustCoverEightyPercent) {
    // Exactly 80% in single precision folds.
    const std::string tail = std::string("Z").append(prose(3, 49));
    EXPECT_EQ(compress(repeat("ab", 100) + tail, 0.5f),
              "ababababab\n/* ... pattern repeated 100 times (showing 5) ... */\n" + tail);
    // 150 copies of "ab" are 300 of 400 bytes (75%): no fold.
    const std::string text = repeat("ab", 150) + prose(3, 100);
    EXPECT_EQ(compress(text, 0.5f).find("pattern repeated"), std::string::npos);
}

TEST(SemanticCompress, RunOfTheMostFrequentLineIsFolded) {
    auto numbered = [](int i) {
        std::string line = "distinct line " + std::to_string(i);
        line.resize(20, '.');
        return line;
    };
    const std::string repeated = "the same line again.";  // 20 bytes
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        text += (i >= 6 && i <= 35) ? repeated : numbered(i);
        text += (i % 2 == 0) ? "\r\n" : "\n";
    }
    std::string expected;
    for (int i = 1; i <= 5; ++i) expected += numbered(i) + "\n";
    expected += repeated;
    expected += "\n/* ... above line repeated 30 times ... */";
    for (int i = 36; i <= 40; ++i) {
        expected += '\n';
        expected += numbered(i);
    }
    EXPECT_EQ(compress(text, 0.5f), expected);
}

TEST(SemanticCompress, EqualLineCountsFoldTheLineMetFirst) {
    // Two lines on exactly half of the lines each; only folding the long one
    // shortens the text enough, and it is the one met first.
    const std::string long_line = prose(40, 100);
    // 10 copies of a 100-byte line and 10 of "a": each sits on exactly 10 of the 20 lines.
    std::string text = repeat(long_line + "\n", 10) + repeat("a\n", 10);
    EXPECT_EQ(compress(text, 1.0f),
              long_line + "\n/* ... above line repeated 10 times ... */" + repeat("\na", 10));
    // The other way round the short line is taken, which does not shorten enough.
    text = repeat("a\n", 10) + repeat(long_line + "\n", 10);
    EXPECT_EQ(compress(text, 1.0f).find("above line repeated"), std::string::npos);
}

TEST(SemanticCompress, LineFoldNeedsANonBlankLineOnHalfTheLines) {
    // The most frequent line is blank: no fold on it.
    std::string blank_heavy;
    // Each round puts two 4-space lines around one prose line, so the blank line fills 16 of the
    // 24 lines.
    for (int i = 0; i < 8; ++i) blank_heavy += "    \n" + prose(static_cast<std::uint32_t>(i + 10), 30) + "\n    \n";
    EXPECT_EQ(compress(blank_heavy, 1.0f).find("above line repeated"), std::string::npos);

    // A line met 3 times among 7 is below half.
    std::string below_half;
    const std::string line = prose(20, 40);
    for (int i = 0; i < 7; ++i) below_half += (i % 2 == 0 && i < 6 ? line : prose(static_cast<std::uint32_t>(i + 30), 40)) + "\n";
    EXPECT_EQ(compress(below_half, 1.0f).find("above line repeated"), std::string::npos);
}

TEST(SemanticCompress, EvenlySpacedChunksAreKeptWithANote) {
    struct Case {
        std::size_t count;
        float ratio;
        std::vector<std::size_t> kept;
        std::string note;
    };
    // Kept = ceil(count × ratio): 3 × 0.5 = 1.5 gives 2, and 10 × 0.1 = 1 gives 1. The kept
    // indices match i × (count / kept) in integer division. For example, 10 / 5 = 2 gives 0, 2, 4,
    // 6, 8, while 25 / 16 = 1 gives the first 16. The percentage matches kept over total, so 2 of
    // 3 gives 67.
    const std::vector<Case> cases = {
        {3, 0.5f, {0, 1}, "\n\n/* ... 1 chunks compressed (67% of original) ... */"},
        {10, 0.5f, {0, 2, 4, 6, 8}, "\n\n/* ... 5 chunks compressed (50% of original) ... */"},
        // 25 x 0.6 in single precision is just above 15, so 16 are kept.
        {25, 0.6f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         "\n\n/* ... 9 chunks compressed (64% of original) ... */"},
        // 10 x 0.1 is exactly 1 in single precision (slightly above in double).
        {10, 0.1f, {0}, "\n\n/* ... 9 chunks compressed (10% of original) ... */"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<std::string> paras = paragraphs(c.count, 150);
        std::vector<std::string> kept;
        for (std::size_t i : c.kept) kept.push_back(paras[i]);
        EXPECT_EQ(compress(join(paras, "\n\n"), c.ratio), join(kept, "\n\n") + c.note);
    }
}

TEST(SemanticCompress, NoPositiveRatioKeepsNothingButTheNote) {
    const std::string text = join(paragraphs(3, 150), "\n\n");
    // Three 150-byte chunks. Zero, negative zero, negative, -inf and NaN ratios all keep no chunk,
    // and the output is only the note at 0%.
    for (float ratio : {0.0f, -0.0f, -0.5f, -kInf, kNaN}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(compress(text, ratio), "\n\n/* ... 3 chunks compressed (0% of original) ... */");
    }
}

TEST(SemanticCompress, RatioOfOneOrMoreKeepsEveryChunkWithoutNote) {
    // When nothing is dropped no note is appended, so the joined text comes back byte for byte.
    const std::string text = join(paragraphs(4, 150), "\n\n");
    for (float ratio : {1.0f, 3.0f, kInf}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(compress(text, ratio), text);
    }
}

TEST(SemanticCompress, LongSingleLineIsOneChunkCutAtItsBreakPoint) {
    // Five-byte words: spaces sit at 6k + 5, the last one before 2500 is 2495.
    std::string text;
    for (int i = 0; text.size() < 5000; ++i) {
        char word[16];
        // Each word is "w", four digits and a space, 6 bytes in all. 5000 bytes of them contain no
        // "\n", so the whole text is one chunk.
        std::snprintf(word, sizeof word, "w%04d ", i);
        text += word;
    }
    text.resize(5000);
    EXPECT_EQ(compress(text, 0.5f),
              text.substr(0, 2495) + "\n/* ... truncated to 50% (2495 of 5000 chars) ... */");
}

TEST(SemanticCompress, SimilarityThresholdIsIgnored) {
    // Each text's output under the default config is the reference. Every threshold, including NaN
    // and infinity, must reproduce it exactly.
    const std::vector<std::string> texts = {join(paragraphs(5, 150), "\n\n"), repeat("ab", 150),
                                            "hello world, this is a test"};
    for (const std::string& text : texts) {
        sem::SemanticConfig base;
        const auto expected = std::get<std::string>(sem::semantic_compress_text(base, text));
        for (float threshold : {0.0f, 1.0f, -2.0f, kNaN, kInf}) {
            sem::SemanticConfig config;
            config.similarity_threshold = threshold;
            EXPECT_EQ(std::get<std::string>(sem::semantic_compress_text(config, text)), expected);
        }
    }
}

TEST(SemanticCompress, OddRatiosNeverCrashAndKeepValidUtf8) {
    // Each input is run against ratios that include signed NaN, tiny and huge values and values
    // just below 1. Only the validity of the output's UTF-8 is checked, so every cut, fold and
    // note must fall between characters.
    const std::vector<std::string> texts = {
        "",
        "short",
        "hello world, this is a test",
        repeat("ab", 150),
        repeat("\xE2\x82\xAC", 400),                        // one multi-byte character repeated
        repeat("x\xE2\x82\xAC y. ", 300),                  // sentences with multi-byte characters
        join(paragraphs(12, 150), "\n\n"),
        prose(5, 5000),
        repeat("line\n", 100) + prose(6, 300),
    };
    const std::vector<float> ratios = {0.0f, -0.0f, -1.0f, kNaN, -kNaN, kInf, -kInf,
                                       1e-30f, 1e30f, 0.999999f, 1.0f, 0.5f};
    for (const std::string& text : texts) {
        for (float ratio : ratios) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " len " << text.size());
            const std::string out = compress(text, ratio);
            EXPECT_TRUE(is_valid_utf8(out));
        }
    }
}

TEST(SemanticCompress, MalformedUtf8AndDegenerateSizesAreSafe) {
    const std::vector<std::string> texts = {
        std::string(5000, '\x80'),
        "\xE2" + std::string(4000, '\x80') + "\n\nabc. def",
        repeat("\xF0\x9F", 1500),
        repeat("a\n\n", 2000),
    };
    // Minimum and maximum chunk sizes that are zero, inverted, or at the uint64 maximum, paired
    // with malformed or truncated UTF-8. The only check is that a string result comes back.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> sizes = {
        {100, 2000}, {0, 0}, {0, 1}, {1, 0}, {5000, 10}, {std::numeric_limits<std::uint64_t>::max(), 3}};
    for (const std::string& text : texts) {
        for (auto [min, max] : sizes) {
            sem::SemanticConfig config;
            config.min_chunk_size = min;
            config.max_chunk_size = max;
            for (float ratio : {0.5f, 1.0f, kNaN}) {
                config.budget_ratio = ratio;
                EXPECT_TRUE(std::holds_alternative<std::string>(sem::semantic_compress_text(config, text)));
            }
        }
    }
}

TEST(SemanticCompress, MultiByteCharacterAtTheBreakPointStaysWhole) {
    // Eight three-byte characters; 24 x 0.6 = 14 falls inside the fifth.
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"
                             "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";
    // The break point moves back to byte 12, where the fifth character starts. The note's counts
    // are byte counts: 12 of 24.
    EXPECT_EQ(compress(text, 0.6f), text.substr(0, 12) + "\n/* ... truncated to 60% (12 of 24 chars) ... */");
}

// --- Chunking, including the pieces that must not be lost ---------------------------

TEST(SemanticChunks, ShortPiecesJoinTheNextAndTheLastPieceIsKeptWhole) {
    // The 40-byte piece is merged into the next one, and the "\n\n" between them stays inside the
    // merged chunk.
    const std::string a = prose(1, 40), b = prose(2, 150), tail = prose(3, 3000);
    const std::string text = a + "\n\n" + b + "\n\n" + tail;
    // Empty braces pass the default chunk sizes.
    const auto chunks = sem::split_into_chunks(text, {});
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], a + "\n\n" + b);
    EXPECT_EQ(chunks[1], tail);  // longer than the maximum, still one chunk
}

TEST(SemanticChunks, ShortLastPieceJoinsTheChunkBeforeIt) {
    const std::string a = prose(1, 150), b = prose(2, 150);
    // The trailing "}\n" is too short to stand alone, so it is appended to b together with its
    // separator. At ratio 1.0 the text comes back unchanged.
    const std::string text = a + "\n\n" + b + "\n\n}\n";
    const auto chunks = sem::split_into_chunks(text, {});
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], b + "\n\n}\n");
    EXPECT_EQ(compress(text, 1.0f), text);

    // With a single chunk the whole text is what gets truncated.
    const std::string single = prose(4, 300) + "\n\nend";
    const std::string out = compress(single, 0.5f);
    // 300 prose bytes plus "\n\nend" make 305 bytes, so a note over the full 305 shows that the
    // tail was merged into the single chunk.
    EXPECT_NE(out.find(" of 305 chars) ... */"), std::string::npos) << out;
}

TEST(SemanticChunks, OverlongGroupBetweenSeparatorsIsCutIntoLines) {
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 50; ++i) lines.push_back(prose(100 + i, 59));  // 3000 bytes with "\n"
    const std::string head = prose(1, 150), group = join(lines, "\n"), last = prose(2, 150);
    const std::string text = head + "\n\n" + group + "\n\n" + last;

    // The middle group is split on line breaks, and each resulting chunk is checked to be no
    // longer than 2000 bytes.
    const auto chunks = sem::split_into_chunks(text, {});
    ASSERT_GT(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), head);
    EXPECT_EQ(chunks.back(), last);
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_LE(chunks[i].size(), 2000u);

    // Nothing is dropped: with every chunk kept only line breaks differ, and
    // line chunks come back separated by blank lines.
    const std::string kept = compress(text, 1.0f);
    EXPECT_EQ(without_newlines(kept), without_newlines(text));
    // A chunk boundary between lines[1] and lines[2] comes back as "\n\n" instead of the original
    // "\n".
    EXPECT_NE(kept.find(lines[0] + "\n" + lines[1] + "\n\n" + lines[2]), std::string::npos);
}

TEST(SemanticChunks, OverlongSentenceIsCutIntoPiecesOnCharacterBoundaries) {
    // A 2600-byte line without "\n" or ". ": lines, then sentences, then fixed
    // pieces. The euro sign (3 bytes) straddles the cut at 2000.
    std::string line = prose(9, 1999) + "\xE2\x82\xAC";
    line += prose(10, 2600 - line.size());
    const std::string head = prose(1, 150), last = prose(2, 150);
    const std::string text = head + "\n\n" + line + "\n\n" + last;

    const auto chunks = sem::split_into_chunks(text, {});
    ASSERT_EQ(chunks.size(), 4u);
    // The piece ends at 1999, just before the character rather than inside it.
    EXPECT_EQ(chunks[1], line.substr(0, 1999));
    EXPECT_EQ(chunks[2], line.substr(1999));
    EXPECT_EQ(compress(text, 1.0f), head + "\n\n" + line.substr(0, 1999) + "\n\n" + line.substr(1999) + "\n\n" + last);
}

TEST(SemanticChunks, FixedPiecesOfTheWholeTextEndOnCharacterBoundaries) {
    // A minimum above the text's length skips the separator passes.
    std::string text = prose(3, 999) + "\xF0\x9F\x98\x80" + prose(4, 1996);
    ASSERT_EQ(text.size(), 2999u);
    const auto chunks = sem::split_into_chunks(text, {5000, 1000});
    ASSERT_EQ(chunks.size(), 3u);
    // The first piece stops at 999, before the character. The three pieces rejoin into exactly the
    // original text.
    EXPECT_EQ(chunks[0].size(), 999u);
    EXPECT_EQ(chunks[1].substr(0, 4), "\xF0\x9F\x98\x80");
    EXPECT_EQ(std::string(chunks[0]) + std::string(chunks[1]) + std::string(chunks[2]), text);

    // A maximum smaller than one character still advances one character at a time.
    const auto tiny = sem::split_into_chunks("\xE2\x82\xAC\xE2\x82\xAC", {10, 1});
    // A 1-byte maximum cannot hold a 3-byte character, so each piece takes one whole character,
    // and 6 bytes give 2 pieces.
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[0], "\xE2\x82\xAC");
}

TEST(SemanticChunks, EveryByteButSeparatorsBelongsToAChunk) {
    // Mixed structure: paragraphs, long line groups, long sentences, tails.
    std::uint32_t seed = 1;
    // Each round mixes paragraph breaks, single newlines, inserted ". " and a two-byte character
    // before "\n". Chunks must come in order, never overlap, be valid UTF-8, and leave out only
    // "\n" and space bytes.
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const int parts = 1 + round % 7;
        for (int p = 0; p < parts; ++p) {
            // Piece sizes range from 20 to 2619 bytes, so some pieces are long enough to need
            // line, sentence or fixed cuts.
            const std::size_t size = 20 + (seed * 7919u) % 2600;
            std::string piece = prose(seed++, size);
            // p % 3 chooses the shape: 1 puts a newline in the middle, 2 writes ". " a third of
            // the way in, and 0 leaves plain prose.
            if (p % 3 == 1) piece[size / 2] = '\n';
            if (p % 3 == 2 && size > 10) piece.replace(size / 3, 2, ". ");
            text += piece;
            text += (p % 2 == 0) ? "\n\n" : "\xC3\xA9\n";
        }
        const auto chunks = sem::split_into_chunks(text, {});
        std::size_t covered_to = 0;
        for (std::string_view chunk : chunks) {
            // Each chunk's offset is read from its data pointer. This works only while the chunks
            // point into text.
            const std::size_t begin = static_cast<std::size_t>(chunk.data() - text.data());
            ASSERT_GE(begin, covered_to);
            for (std::size_t i = covered_to; i < begin; ++i)
                EXPECT_TRUE(text[i] == '\n' || text[i] == ' ') << "byte " << i << " lost in round " << round;
            EXPECT_TRUE(is_valid_utf8(chunk));
            covered_to = begin + chunk.size();
        }
        // Bytes after the last chunk may also be only separators.
        for (std::size_t i = covered_to; i < text.size(); ++i) EXPECT_TRUE(text[i] == '\n' || text[i] == ' ');
    }
}

// --- Break point ---------------------------------------------------------------------

TEST(FindBreakPoint, PrefersANewlineThenASpacePastHalfTheTarget) {
    struct Case {
        std::string_view text;
        std::uint64_t target;
        std::size_t expected;
    };
    // Target 0 gives 0, and a target at or past the end gives the length. Otherwise a newline past
    // half the target wins, then a space past half, then the target itself, moved back to the
    // start of a character.
    const std::vector<Case> cases = {
        {"hello world, this is a test", 13, 12},
        {"hello world, this is a test", 0, 0},
        {"hello world, this is a test", 27, 27},
        {"hello world, this is a test", 1000, 27},
        {"aaaaaaa\nbb cc dd", 12, 7},      // newline past half wins over a later space
        {"a\nbbbbbbbb cccc", 12, 10},      // newline too early: the space
        {"aaa bbbbbbbbbbbbb", 12, 12},     // space at 3 is not past 6
        {"abcdefghijklmnop", 10, 10},
        {"ab\xE2\x82\xAC" "cd", 3, 2},     // inside the euro sign: back to its start
        {"ab\xE2\x82\xAC" "cd", 4, 2},
        {"ab\xE2\x82\xAC" "cd", 5, 5},
        {"\x80\x80\x80\x80", 2, 0},        // no boundary: the lowest is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.target));
        EXPECT_EQ(sem::find_break_point(c.text, c.target), c.expected);
    }
}

// --- Numbers and errors --------------------------------------------------------------

TEST(SemanticNumbers, CountsSaturateAndPercentagesRoundHalfToEven) {
    // Values are truncated toward zero, so 2.99 gives 2. NaN and negatives give 0. 1.8446744e19f
    // rounds to 2^64 in single precision, just past the uint64 range, so it saturates to the
    // maximum just as infinity does.
    EXPECT_EQ(sem::saturating_count(kNaN), 0u);
    EXPECT_EQ(sem::saturating_count(-1.5f), 0u);
    EXPECT_EQ(sem::saturating_count(-kInf), 0u);
    EXPECT_EQ(sem::saturating_count(2.99f), 2u);
    EXPECT_EQ(sem::saturating_count(1.8446744e19f), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(sem::saturating_count(kInf), std::numeric_limits<std::uint64_t>::max());

    // 12.5 rounds to 12 and 13.5 to 14, the even neighbour in each case. 66.66667 (2 of 3 as a
    // percentage) gives 67, and 49.999996 gives 50.
    EXPECT_EQ(sem::format_no_decimals(12.5f), "12");
    EXPECT_EQ(sem::format_no_decimals(13.5f), "14");
    EXPECT_EQ(sem::format_no_decimals(0.5f), "0");
    EXPECT_EQ(sem::format_no_decimals(66.66667f), "67");
    EXPECT_EQ(sem::format_no_decimals(49.999996f), "50");
    EXPECT_EQ(sem::format_no_decimals(0.0f), "0");
}

TEST(SemanticError, DisplayTexts) {
    using Kind = sem::SemanticError::Kind;
    // Each kind puts its own fixed prefix before the message. With an empty message,
    // FeatureNotAvailable shows a fixed reason.
    EXPECT_EQ((sem::SemanticError{Kind::ModelLoading, "x"}.display()), "Model loading failed: x");
    EXPECT_EQ((sem::SemanticError{Kind::Embedding, "y"}.display()), "Embedding generation failed: y");
    EXPECT_EQ((sem::SemanticError{Kind::Clustering, "z"}.display()), "Clustering failed: z");
    EXPECT_EQ((sem::SemanticError{Kind::FeatureNotAvailable, ""}.display()),
              "Feature not available: embeddings feature not enabled");
}

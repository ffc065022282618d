// Pre-tokenizer pieces against a backtracking regex engine running the published
// patterns, and the encoder's refusal of malformed vocabulary tables.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tokenizer/bpe_encoder.hpp"
#include "tokenizer/encoders.hpp"
#include "tokenizer/pretokenizer.hpp"
#include "tokenizer_fixtures.hpp"

namespace tarvelline::tokenizer {
namespace {

// \s as the White_Space property (PCRE2's own \s leaves out U+0085).
constexpr const char* kWhite = R"(\t-\r\x{20}\x{85}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000})";

// Rewrites each \s and \S escape into explicit White_Space classes. Inside brackets \s adds the
// bare range list; outside it becomes its own class. \S always becomes a negated class. Every
// other escape is copied as a pair. For example, "[^\s\p{L}]" becomes "[^" followed by kWhite,
// "\p{L}" and "]".
std::string with_white_space(std::string pattern) {
    const std::string in_class = kWhite;
    std::string out;
    bool in_brackets = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            const char n = pattern[i + 1];
            ++i;
            if (n == 's') out += in_brackets ? in_class : "[" + in_class + "]";
            else if (n == 'S') out += "[^" + in_class + "]";
            else out += std::string{c, n};
            // Skipping the escaped character here means an escaped bracket never changes
            // in_brackets.
            continue;
        }
        // Only one level of brackets is tracked: the first ']' after a '[' ends the class.
        if (c == '[') in_brackets = true;
        if (c == ']') in_brackets = false;
        out += c;
    }
    return out;
}

// Alternatives are tried in order. A word is an optional leading character that is neither a
// letter nor a digit, then an uppercase-like run and a lowercase-like run, with an optional
// case-insensitive contraction. Then come digit runs of at most three, and punctuation runs that
// take trailing newlines or slashes. Last come whitespace ending in line breaks, whitespace not
// followed by non-whitespace, and any whitespace.
const char* kO200kPattern =
    R"([^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?)"
    R"(|[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?)"
    R"(|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+)";
// Unlike the o200k pattern, contractions are a separate first alternative, letters form a single
// run whatever their case, and punctuation takes only trailing \r or \n.
const char* kCl100kPattern =
    R"((?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

// Compiles the pattern once and reuses one match-data block for every match, so one splitter must
// not be used from two threads at once.
class RegexSplitter {
public:
    explicit RegexSplitter(const char* pattern) {
        const std::string p = with_white_space(pattern);
        int err = 0;
        PCRE2_SIZE offset = 0;
        // PCRE2_UTF reads the input as UTF-8 and PCRE2_UCP makes the character classes follow
        // Unicode properties. The error code and offset are not reported; a failed compile leaves
        // code_ null, which ok() shows.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.c_str()), p.size(), PCRE2_UTF | PCRE2_UCP, &err, &offset,
                              nullptr);
        // The match data is sized from the pattern, so the ovector has room for every capture
        // group.
        match_ = code_ ? pcre2_match_data_create_from_pattern(code_, nullptr) : nullptr;
    }
    ~RegexSplitter() {
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }
    bool ok() const { return code_ != nullptr; }

    // Each search starts at the end of the previous piece, but the pattern is not anchored, so a
    // match could begin later. The loop stops when a match starts later than `at` or is empty. The
    // rest of the text is then kept as one tagged piece, so a comparison shows the mismatch
    // instead of hiding it.
    std::vector<std::string> pieces(const std::string& s) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < s.size()) {
            const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), at, 0, match_, nullptr);
            // A negative code covers both "no match" and a matching error; both leave the rest
            // unmatched.
            if (rc < 0) break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match_);
            if (ov[0] != at || ov[1] <= at) break;  // a gap or an empty match: report as is
            out.push_back(s.substr(ov[0], ov[1] - ov[0]));
            at = ov[1];
        }
        if (at < s.size()) out.push_back("<unmatched>" + s.substr(at));
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
};

// Calls piece_end with the whole buffer and a start offset, and cuts the text at the returned
// ends. An end that does not move forward, or that goes past the text, is recorded as "<bad end>"
// and stops the loop, so a faulty piece_end cannot loop forever.
template <class PieceEnd>
std::vector<std::string> our_pieces(const std::string& s, PieceEnd piece_end) {
    std::vector<std::string> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t e = piece_end(p, s.size(), i);
        if (e <= i || e > s.size()) {
            out.push_back("<bad end>");
            break;
        }
        out.push_back(s.substr(i, e - i));
        i = e;
    }
    return out;
}

// Wraps each piece in square brackets, so piece borders stay visible in failure messages even when
// a piece is only whitespace.
std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        out += '[';
        out += testing::escaped(p, 60);
        out += ']';
    }
    return out;
}

// Fragments covering every class the patterns distinguish. Only characters that
// kept their category from Unicode 14 (the regex engine's tables) to 16.
const char* const kFragments[] = {
    "a", "z", "A", "Z", "the", "The", "THE", "HTTP", "\xc3\xa9", "\xc3\x9f", "\xc3\x85", "\xc7\x85", "\xca\xb0", "\xc5\xbf",
    "0", "7", "42", "1234", "\xd9\xa3", "\xc2\xb2", "\xe2\x85\xab", "\xc2\xbd", " ", " ", " ", "  ", "\t", "\n", "\n",
    "\r\n", "\r", "\v", "\f", "\xc2\xa0", "\xc2\x85", "\xe2\x80\xa8", "\xe3\x80\x80", "'", "'s", "'S", "'t", "'re", "'VE",
    "'m", "'ll", "'LL", "'d", "'\xc5\xbf", "'x", "\"", ".", ",", ";", "!", "?", "/", "//", "\\", "_", "-", "(", ")", "{",
    "=", "+", "#", "@", "\xcc\x81", "\xcc\x88", "\xe2\x83\x9d", "\xe0\xa4\x83", "\xe0\xa5\x8d", "\xe4\xb8\xad",
    "\xe3\x81\xae", "\xed\x95\x9c", "\xd7\x90", "\xd0\xb6", "\xd0\x96", "\xf0\x9f\x98\x80", "\xe2\x82\xac", "\xe2\x80\x8b",
    "\xe2\x80\x8d", "\xc2\xad", "\xcd\xb8", "\xee\x80\x80",
};

// Builds 20000 random strings of 1 to 30 fragments and compares the regex pieces with ours. A
// fixed seed makes every failure reproducible. Checking stops after 10 mismatches so the output
// stays readable.
void expect_same_pieces(const char* pattern, std::size_t (*piece_end)(const std::uint8_t*, std::size_t, std::size_t),
                        std::uint32_t seed) {
    RegexSplitter regex(pattern);
    ASSERT_TRUE(regex.ok());
    std::mt19937 rng(seed);
    // uniform_int_distribution bounds are inclusive, hence the size minus one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kFragments) - 1), count(1, 30);
    int failures = 0;
    for (int n = 0; n < 20000 && failures < 10; ++n) {
        std::string s;
        for (std::size_t k = count(rng); k > 0; --k) s += kFragments[pick(rng)];
        const auto expected = regex.pieces(s);
        const auto actual = our_pieces(s, piece_end);
        if (expected != actual) {
            ADD_FAILURE() << "text " << testing::escaped(s) << "\n regex: " << joined(expected)
                          << "\n   ours: " << joined(actual);
            ++failures;
        }
    }
}

TEST(TokenizerSplit, O200kPiecesMatchThePattern) { expect_same_pieces(kO200kPattern, o200k_piece_end, 1); }
TEST(TokenizerSplit, Cl100kPiecesMatchThePattern) { expect_same_pieces(kCl100kPattern, cl100k_piece_end, 2); }

// No time is measured here: the loop simply has to finish, and it ends only if every call moves
// `i` forward.
TEST(TokenizerSplit, LongRunsSplitInLinearTime) {
    // Each shape forces a pattern alternative to scan a long run and then fail or
    // back off; the pieces must still tile the text quickly.
    const std::string shapes[] = {std::string(200000, 'A'), std::string(200000, ' ') + "x",
                                  "\n" + std::string(200000, ' ') + "x", std::string(200000, '!'),
                                  [] { std::string s; for (int i = 0; i < 50000; ++i) s += "\xcc\x81" "A"; return s; }()};
    for (const auto& s : shapes) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
        for (auto piece_end : {o200k_piece_end, cl100k_piece_end}) {
            std::size_t pieces = 0;
            for (std::size_t i = 0; i < s.size(); i = piece_end(p, s.size(), i)) ++pieces;
            EXPECT_GE(pieces, 1u);
        }
    }
}

// The index changes below assume the blob layout that shuffled_vocabulary writes, which build
// accepts. It has an 8-byte magic, then a little-endian token count at bytes 8–11 and a byte total
// at 12–15. Cumulative offsets follow from byte 16, starting with 0, and then the token bytes.
TEST(TokenizerEncoder, RefusesMalformedTables) {
    const auto real = embedded_vocabulary(Encoding::Cl100kBase);
    ASSERT_NE(BytePairEncoder::build(Encoding::Cl100kBase, real), nullptr);
    const std::vector<std::uint8_t> good(real.begin(), real.end());
    auto build = [](const std::vector<std::uint8_t>& blob) { return BytePairEncoder::build(Encoding::Cl100kBase, blob); };

    EXPECT_EQ(build({}), nullptr);
    // Twelve bytes end inside the header, before the byte total.
    EXPECT_EQ(build(std::vector<std::uint8_t>(good.begin(), good.begin() + 12)), nullptr);  // header cut short
    EXPECT_EQ(build(std::vector<std::uint8_t>(good.begin(), good.end() - 1)), nullptr);     // bytes cut short
    auto bad_magic = good;
    bad_magic[0] = 'X';
    EXPECT_EQ(build(bad_magic), nullptr);
    auto huge_count = good;
    // A count of 0xFFFFFFFF needs far more offset bytes than the blob holds.
    huge_count[8] = huge_count[9] = huge_count[10] = huge_count[11] = 0xFF;
    EXPECT_EQ(build(huge_count), nullptr);
    auto backwards = good;  // offsets[1] beyond offsets[2]: token 1 would have a negative length
    // Bytes 20 and 21 are the two low bytes of offsets[1], so that offset becomes at least 65535.
    backwards[16 + 4] = 0xFF;
    backwards[16 + 5] = 0xFF;
    EXPECT_EQ(build(backwards), nullptr);
}

TEST(TokenizerEncoder, EmbeddedVocabulariesHaveThePublishedSizes) {
    // The tests check these totals exactly, so any change to the embedded tables shows up here
    // first.
    EXPECT_EQ(o200k_encoder().vocabulary_size(), 199998u);
    EXPECT_EQ(cl100k_encoder().vocabulary_size(), 100256u);
    const std::string eight(8, 'a'), sixteen(16, 'a');
    for (Encoding e : {Encoding::O200kBase, Encoding::Cl100kBase}) {
        const auto& enc = encoder_for(e);
        // Eight 'a' letters form a token but sixteen do not, which matches the one token per 8
        // letters expected in the megabyte test.
        EXPECT_NE(enc.rank_of(reinterpret_cast<const std::uint8_t*>(eight.data()), 8), BytePairEncoder::kNoRank);
        EXPECT_EQ(enc.rank_of(reinterpret_cast<const std::uint8_t*>(sixteen.data()), 16), BytePairEncoder::kNoRank);
        // "!" has rank 0 in both tables.
        EXPECT_EQ(enc.rank_of(reinterpret_cast<const std::uint8_t*>("!"), 1), 0u);
    }
}

}  // namespace
}  // namespace tarvelline::tokenizer

namespace tarvelline::tokenizer {
namespace {

// Compares the two merge routines on the same input: strings of 2 to 201 bytes, cut to kSmallPiece
// bytes. The cut can split a multibyte character; merging works on bytes, so both routines still
// see the same input.
TEST(TokenizerEncoder, BothMergeStrategiesAgree) {
    // Pieces built from common word parts, so that many merges happen and ties
    // between equal pairs (repeats) occur.
    const char* const parts[] = {"a", "aa", "the", "ing", "tion", "er", "s", "un", "ab", "re", "e", "x", "q", "zz",
                                 "\xc3\xa9", "\xe4\xb8\xad", "=", " ", "ll", "o", "ion", "at"};
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(parts) - 1);
    for (Encoding e : {Encoding::O200kBase, Encoding::Cl100kBase}) {
        const BytePairEncoder& enc = encoder_for(e);
        for (int n = 0; n < 5000; ++n) {
            std::string s;
            // n % 200 spreads the target length evenly over 2..201 across the 5000 strings.
            const std::size_t target = 2 + n % 200;
            while (s.size() < target) s += parts[pick(rng)];
            const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
            const std::size_t len = std::min(s.size(), BytePairEncoder::kSmallPiece);
            ASSERT_EQ(enc.merge_small(p, len), enc.merge_large(p, len)) << encoding_name(e) << " " << s.substr(0, len);
        }
    }
}

// A vocabulary whose ranks are shuffled, so that merging often creates a pair
// that ranks below the one just merged (published vocabularies have such pairs
// too, e.g. four spaces rank below three).
std::vector<std::uint8_t> shuffled_vocabulary(std::mt19937& rng) {
    // Each token's rank is its position after the final shuffle. The list holds all 256 single
    // bytes plus about two thirds of the 336 strings of length 2 to 4 over a–d.
    std::vector<std::string> tokens;
    for (int b = 0; b < 256; ++b) tokens.emplace_back(1, static_cast<char>(b));
    std::vector<std::string> longer;
    std::vector<std::string> frontier = {""};
    // Every pass extends each string in frontier by one letter, so pass `len` produces all 4^len
    // strings of that length.
    for (int len = 1; len <= 4; ++len) {
        std::vector<std::string> grown;
        for (const auto& f : frontier)
            for (char c : {'a', 'b', 'c', 'd'}) grown.push_back(f + c);
        for (const auto& g : grown)
            if (len >= 2 && rng() % 3 != 0) longer.push_back(g);
        frontier = grown;
    }
    std::shuffle(longer.begin(), longer.end(), rng);
    tokens.insert(tokens.end(), longer.begin(), longer.end());
    std::shuffle(tokens.begin(), tokens.end(), rng);

    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    // The magic is followed by the count, the byte total, a leading 0 offset, one cumulative end
    // offset per token, and then all the token bytes.
    std::vector<std::uint8_t> blob = {'T', 'V', 'B', 'P', 'E', '0', '0', '1'};
    std::uint32_t bytes = 0;
    for (const auto& t : tokens) bytes += static_cast<std::uint32_t>(t.size());
    put32(blob, static_cast<std::uint32_t>(tokens.size()));
    put32(blob, bytes);
    std::uint32_t offset = 0;
    put32(blob, 0);
    // For the tokens "a" and "bc" in that order, the offsets written are 0, 1 and 3.
    for (const auto& t : tokens) put32(blob, offset += static_cast<std::uint32_t>(t.size()));
    for (const auto& t : tokens) blob.insert(blob.end(), t.begin(), t.end());
    return blob;
}

// Runs 20 shuffled vocabularies with 500 strings each. The O200kBase argument only names the
// encoding; the ranks come from the synthetic blob.
TEST(TokenizerEncoder, MergeStrategiesAgreeWhenMergesCreateLowerRanks) {
    std::mt19937 rng(11);
    for (int vocab = 0; vocab < 20; ++vocab) {
        const auto blob = shuffled_vocabulary(rng);
        const auto enc = BytePairEncoder::build(Encoding::O200kBase, blob);
        ASSERT_NE(enc, nullptr);
        for (int n = 0; n < 500; ++n) {
            // The length is 2 + rng() % 63, that is 2 to 64 letters, each one of a to d.
            std::string s(2 + rng() % 63, 'a');
            for (char& c : s) c = static_cast<char>('a' + rng() % 4);
            const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
            ASSERT_EQ(enc->merge_small(p, s.size()), enc->merge_large(p, s.size())) << vocab << " " << s;
        }
    }
}

}  // namespace
}  // namespace tarvelline::tokenizer

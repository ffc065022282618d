// A text and its masked form: pieces of the text shown masked where they
// stand, copies and derived texts masked like the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/masked_text.hpp"
#include "security/security.hpp"
#include "security_test_text.hpp"

namespace tarvelline::security {
namespace {

using test_text::alnum;
using test_text::rep;

const std::string kAwsKey = "AKIA" + std::string("ABCDEFGHIJ234567");

// Every piece of `text` between two character boundaries, shown masked, is
// that piece of the masked text: masking is character by character.
TEST(SecurityMaskedText, EveryPieceShowsTheMaskedTextThere) {
    const SecurityScanner scanner = new_security_scanner();
    // Multi-byte characters inside and around the masked runs shift every
    // later byte of the masked text.
    const std::string text = "\xC3\xA9t\xC3\xA9: password = " + rep("\xC3\xA9", 12) + " done\n" + kAwsKey +
                             " then \xE2\x82\xAC\n-----BEGIN PRIVATE KEY-----\n  b\xC3\xB6" "dy\n-----END PRIVATE KEY-----\n";
    const MaskedText masked(scanner, text);
    ASSERT_TRUE(masked.masks_anything());
    const std::string whole = redact_content(scanner, text);
    std::vector<std::size_t> boundaries;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        if (pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) boundaries.push_back(pos);
    }
    // Character offsets of the boundaries in the masked text.
    std::vector<std::size_t> masked_at;
    for (std::size_t pos = 0; pos <= whole.size(); ++pos) {
        if (pos == whole.size() || (static_cast<unsigned char>(whole[pos]) & 0xC0) != 0x80) masked_at.push_back(pos);
    }
    ASSERT_EQ(boundaries.size(), masked_at.size());
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        for (std::size_t j = i; j < boundaries.size(); ++j) {
            const std::string_view piece = std::string_view(text).substr(boundaries[i], boundaries[j] - boundaries[i]);
            ASSERT_EQ(masked.shown(piece), whole.substr(masked_at[i], masked_at[j] - masked_at[i]))
                << "piece " << i << ".." << j;
        }
    }
}

TEST(SecurityMaskedText, NothingToMaskShowsThePieceItself) {
    const SecurityScanner scanner = new_security_scanner();
    const std::string text = "def f(password):\n    return password\n";
    const MaskedText masked(scanner, text);
    EXPECT_FALSE(masked.masks_anything());
    const std::string_view piece = std::string_view(text).substr(4, 10);
    EXPECT_EQ(masked.shown(piece).data(), piece.data());
    EXPECT_EQ(masked.masked_derived("anything", 0, text.size()), "anything");
}

TEST(SecurityMaskedText, CopiesAreMaskedWhereTheyStand) {
    const SecurityScanner scanner = new_security_scanner();
    const std::string text = "x = 1\ndef connect(url=\"postgres://app:S3cretPw@db/app\",\n        key=\"" + kAwsKey +
                             "\"):\n    pass\n";
    const MaskedText masked(scanner, text);
    const std::size_t at = text.find("def");
    const std::string header = text.substr(at, text.find("):") + 2 - at);
    std::string folded = header;
    std::replace(folded.begin(), folded.end(), '\n', ' ');
    const std::string masked_header = std::string(masked.shown(std::string_view(text).substr(at, header.size())));
    std::string masked_folded = masked_header;
    std::replace(masked_folded.begin(), masked_folded.end(), '\n', ' ');
    EXPECT_EQ(masked.masked_copy_at(header, at), masked_header);
    EXPECT_EQ(masked.masked_copy_at(folded, at), masked_folded);
    // A copy cut inside a secret keeps only what the masked text shows there.
    EXPECT_EQ(masked.masked_copy_at("def connect(url=\"postgres:", at), "def connect(url=\"post*****");
    // Not a copy of the text at that place: nothing.
    EXPECT_EQ(masked.masked_copy_at("def other(", at), std::nullopt);
    EXPECT_EQ(masked.masked_copy_at(header, at + 1), std::nullopt);
    EXPECT_EQ(masked.masked_copy_at(header, text.size()), std::nullopt);
}

TEST(SecurityMaskedText, DerivedTextsHideTheRunsOfTheirPart) {
    const SecurityScanner scanner = new_security_scanner();
    const std::string pat = "ghp_" + alnum(36);
    const std::string body = "MIIEow" + alnum(40);
    const std::string text = "/**\n * Token: password=hunter2hunter2*/\nfn a() {}\n/// " + pat +
                             "\nfn b() {}\nconst K: &str = \"-----BEGIN RSA PRIVATE KEY-----\n" + body +
                             " RSA\n-----END RSA PRIVATE KEY-----\";\n";
    const MaskedText masked(scanner, text);
    const std::size_t a_end = text.find("fn a() {}") + 9;
    // A doc comment without its markers holds the run whole: masked as the text masks it (the hit
    // there ran on to "*/"), and as its own hit would be.
    EXPECT_EQ(masked.masked_derived("Token: password=hunter2hunter2", 0, a_end), "Token: pass" + rep("*", 17) + "r2");
    // Only runs of the given part count: the same words elsewhere stay.
    const std::string pat_hidden = pat.substr(4, 32);
    EXPECT_EQ(masked.masked_derived("see " + pat_hidden, 0, a_end), "see " + pat_hidden);
    EXPECT_EQ(masked.masked_derived("see " + pat_hidden, a_end, text.size()), "see " + rep("*", 32));
    // A derived text's own hits are masked whatever the part.
    EXPECT_EQ(masked.masked_derived("uses " + kAwsKey, 0, 1), "uses " + mask_secret(kAwsKey));
    // Words of a key body count only as whole words: "RSA" inside a name stays.
    EXPECT_EQ(masked.masked_derived(body + " PARSER RSA", 0, text.size()), rep("*", body.size()) + " PARSER ***");
}

TEST(SecurityMaskedText, ACraftedFileSpendsTheSearchBudgetThenMasksWhole) {
    const SecurityScanner scanner = new_security_scanner();
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "k = \"" + ("ghp_" + alnum(36 + i % 7)) + "\"\n";
    const MaskedText masked(scanner, text);
    // Searching 40,000 runs in a long docstring would compare billions of bytes.
    const std::string docstring = rep("a", 4000);
    EXPECT_EQ(masked.masked_derived(docstring, 0, text.size()), rep("*", docstring.size()));
    // Once the budget is spent, every derived text of the file is masked whole.
    EXPECT_EQ(masked.masked_derived("short", 0, text.size()), "*****");
}

}  // namespace
}  // namespace tarvelline::security

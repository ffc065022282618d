/*
 * Checks that TextIds gives ids 0, 1, 2 and so on in the order texts are first interned. Those ids
 * must stay the same while the table grows from a tiny start, and each id must map back to its
 * text. Texts never interned look up as kNone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_ids.hpp"

namespace {

using tarvelline::text::TextIds;

TEST(TextIds, NumbersTextsInFirstSeenOrderAcrossGrowth) {
    std::vector<std::string> texts;
    // i % 2500 makes each base name appear twice, and the suffix on every third i can make the two
    // copies differ. For example, i=0 gets the suffix but i=2500 (2500 % 3 == 1) does not, so they
    // are two distinct texts.
    for (int i = 0; i < 5000; ++i) texts.push_back("name_" + std::to_string(i % 2500) + (i % 3 ? "" : "\xC3\xA9"));
    TextIds ids(4);  // far too small: grows while numbering
    std::vector<std::string> first_seen;
    for (const auto& t : texts) {
        const auto [id, inserted] = ids.intern(t);
        if (inserted) {
            EXPECT_EQ(id, first_seen.size());
            first_seen.push_back(t);
        } else {
            // A repeat must return the id of its first occurrence, which is also its index in
            // first_seen.
            EXPECT_EQ(first_seen[id], t);
        }
    }
    EXPECT_EQ(ids.size(), first_seen.size());
    for (std::uint32_t i = 0; i < first_seen.size(); ++i) {
        EXPECT_EQ(ids.find(first_seen[i]), i);
        EXPECT_EQ(ids.text(i), first_seen[i]);
    }
    EXPECT_EQ(ids.find("absent"), TextIds::kNone);
    EXPECT_EQ(ids.find(""), TextIds::kNone);
    // The empty text is an ordinary key: absent before it is interned, then given the next free
    // id.
    EXPECT_EQ(ids.intern("").first, first_seen.size());
    EXPECT_EQ(ids.find(""), first_seen.size());
    // Embedded NUL bytes are part of the text.
    const std::string a("a\0b", 3), b("a\0c", 3);
    EXPECT_NE(ids.intern(a).first, ids.intern(b).first);
}

}  // namespace

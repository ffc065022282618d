/*
 * Checks the UTF-8 and White_Space helpers against expectations built in the test itself. Each
 * White_Space code point and both its neighbours go through every classify, trim and split helper.
 * Each class of malformed UTF-8 goes through validation, error messages, lossy repair, unit
 * counting and the ASCII check, both at index 0 and after a ten-byte ASCII prefix. One mixed
 * string is then walked position by position through the unit, boundary and nearest-boundary
 * functions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::text {
namespace {

// Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four. For
// example, 0x3000 gives 0xE3 0x80 0x80.
std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The expected White_Space set, written as code points. Every helper's answer is compared with
// membership in this set.
const std::set<char32_t> kWhiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                        0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// Each White_Space code point and both its neighbours, through every helper
// that classifies or trims.
TEST(TextWhiteSpace, EveryWhiteSpaceCodePointAndItsNeighbours) {
    std::set<char32_t> probes;
    // c - 1 and c + 1 probe both sides of each member. Neighbours that are members themselves,
    // such as 0x2001 next to 0x2000, still count as white, and the set drops duplicates.
    for (const char32_t c : kWhiteSpace) probes.insert({c - 1, c, c + 1});
    for (const char32_t c : probes) {
        const bool white = kWhiteSpace.count(c) != 0;
        const std::string one = encode(c);
        // Copies sit at both ends and between x and y. Trimming must remove only the outer copies,
        // and splitting must treat the middle copy as a separator.
        const std::string framed = one + "x" + one + "y" + one;
        EXPECT_EQ(is_white_space(c), white) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(is_all_white_space(one), white) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim_white_space(framed), white ? "x" + one + "y" : framed) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim_start_white_space(framed), white ? framed.substr(one.size()) : framed) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim_end_white_space(framed), white ? framed.substr(0, framed.size() - one.size()) : framed)
            << std::hex << static_cast<unsigned>(c);
        const auto parts = split_white_space(framed);
        if (white) {
            EXPECT_EQ(parts, (std::vector<std::string_view>{"x", "y"})) << std::hex << static_cast<unsigned>(c);
        } else {
            EXPECT_EQ(parts, (std::vector<std::string_view>{framed})) << std::hex << static_cast<unsigned>(c);
        }
    }
    // The sweep over 0 to 0x30FF catches any code point wrongly classified as white space outside
    // the probes. 0x10FFFF checks the top of the range.
    for (char32_t c = 0; c < 0x3100; ++c) EXPECT_EQ(is_white_space(c), kWhiteSpace.count(c) != 0) << std::hex << static_cast<unsigned>(c);
    EXPECT_FALSE(is_white_space(0x10FFFF));
}

TEST(TextWhiteSpace, MalformedBytesAreNotWhiteSpace) {
    struct Case {
        std::string_view in, trimmed;
    };
    // Trimming stops at the first byte that does not decode to a well-formed White_Space
    // character. Truncated, overlong and stray bytes stay in place.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xE3\x80", "\xE3\x80"},              // U+3000 cut short
        {" \xE2\x80", "\xE2\x80"},             // the same at the end
        {"\x80 ", "\x80"},                     // stray continuation byte
        {"\xC2", "\xC2"},                      // lone lead byte
        {"\xC1\xA0 x", "\xC1\xA0 x"},          // overlong U+0060, not U+00A0
        {"\xE0\x82\x85x", "\xE0\x82\x85x"},    // overlong U+0085
        {"x\xE2\x80\xA8\x80", "x\xE2\x80\xA8\x80"},  // white space followed by a stray byte
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},    // U+200B is not White_Space
        {"\xC2\x85 a b \xE3\x80\x80", "a b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.trimmed) << c.in;
        // Only an empty trimmed result means all white space, so "" counts as all white space.
        EXPECT_EQ(is_all_white_space(c.in), c.trimmed.empty()) << c.in;
    }
}

// Every class of malformed UTF-8, at the start and after a run of ASCII long
// enough for the eight-byte skip (so the reported index is checked there too).
TEST(TextUtf8, EveryInvalidClass) {
    struct Case {
        std::string_view what, bytes;
        std::optional<std::string_view> error;  // at index 0
        std::string_view lossy;
        std::size_t units;
    };
    // The error length is the number of bytes read before the bad one, so "\xE2\x82x" reports 2.
    // Lossy output puts one replacement per rejected piece, while count_units counts each byte of
    // a malformed sequence as its own unit. So "bad third byte" is 3 units even though its lossy
    // form holds a single replacement.
    const Case cases[] = {
        {"ascii", "abc", std::nullopt, "abc", 3},
        {"two bytes", "\xC2\xA0", std::nullopt, "\xC2\xA0", 1},
        {"three bytes", "\xE2\x82\xAC", std::nullopt, "\xE2\x82\xAC", 1},
        {"four bytes", "\xF0\x9F\x98\x80", std::nullopt, "\xF0\x9F\x98\x80", 1},
        {"largest scalar", "\xF4\x8F\xBF\xBF", std::nullopt, "\xF4\x8F\xBF\xBF", 1},
        {"lone continuation", "\x80", "invalid utf-8 sequence of 1 bytes from index 0", "\xEF\xBF\xBD", 1},
        {"overlong lead C0", "\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {"overlong lead C1", "\xC1\xBF", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {"overlong three bytes", "\xE0\x9F\xBF", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"surrogate", "\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},
        {"lead F5", "\xF5\x80", "invalid utf-8 sequence of 1 bytes from index 0", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
        {"lead FF", "\xFF", "invalid utf-8 sequence of 1 bytes from index 0", "\xEF\xBF\xBD", 1},
        {"bad second byte", "\xC2x", "invalid utf-8 sequence of 1 bytes from index 0", "\xEF\xBF\xBDx", 2},
        {"bad third byte", "\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0", "\xEF\xBF\xBDx", 3},
        {"bad fourth byte", "\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 0", "\xEF\xBF\xBDx", 4},
        {"cut after lead", "\xE2", "incomplete utf-8 byte sequence from index 0", "\xEF\xBF\xBD", 1},
        {"cut after two of three", "\xE2\x82", "incomplete utf-8 byte sequence from index 0", "\xEF\xBF\xBD", 2},
        {"cut after three of four", "\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 0", "\xEF\xBF\xBD",
         3},
        {"cut after a bad start", "\xF0\x8F", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
    };
    const std::string prefix = "0123456789";  // longer than one eight-byte step
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), !c.error) << c.what;
        EXPECT_EQ(utf8_error(c.bytes), c.error ? std::optional<std::string>(*c.error) : std::nullopt) << c.what;
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.what;
        EXPECT_EQ(count_units(c.bytes), c.units) << c.what;
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes))) << c.what;
        EXPECT_EQ(is_ascii(c.bytes), c.what == std::string_view("ascii")) << c.what;

        // After the prefix, validity is unchanged and the reported index moves forward by 10.
        const std::string later = prefix + std::string(c.bytes);
        EXPECT_EQ(is_valid_utf8(later), !c.error) << c.what;
        std::optional<std::string> shifted;
        if (c.error) {
            shifted = std::string(*c.error);
            // Every expected message ends in index "0", so that last character is replaced with
            // the prefix length.
            shifted->replace(shifted->size() - 1, 1, std::to_string(prefix.size()));
        }
        EXPECT_EQ(utf8_error(later), shifted) << c.what;
        EXPECT_EQ(utf8_lossy(later), prefix + std::string(c.lossy)) << c.what;
    }
    // The index is where the incomplete sequence starts: 4, after "ok" and a two-byte character.
    EXPECT_EQ(utf8_error("ok\xC2\xA0" "\xE2\x82"), "incomplete utf-8 byte sequence from index 4");
    EXPECT_TRUE(is_ascii(""));
    EXPECT_TRUE(is_ascii("0123456789abcdef\x7F"));
    EXPECT_FALSE(is_ascii("0123456789abcdef\x80"));  // past the eight-byte steps
}

TEST(TextUtf8, UnitsAndBoundaries) {
    // "a", U+00E9, U+20AC, U+1F600, then a stray continuation byte.
    const std::string_view s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80";
    struct Unit {
        std::size_t pos, length;
        long code_point;
    };
    // A code point of -1 marks a malformed unit. The stray byte at 10 is one unit of length 1.
    const Unit units[] = {{0, 1, 'a'}, {1, 2, 0xE9}, {3, 3, 0x20AC}, {6, 4, 0x1F600}, {10, 1, -1}};
    for (const Unit& u : units) {
        long cp = 0;
        EXPECT_EQ(unit_at(s, u.pos, cp), u.length) << u.pos;
        EXPECT_EQ(cp, u.code_point) << u.pos;
        EXPECT_EQ(unit_length(s, u.pos), u.length) << u.pos;
    }
    EXPECT_EQ(count_units(s), 5u);
    // Character starts plus 11, the end of the string. Position 12 is past the end but still
    // counts, while 10, a stray continuation byte, does not.
    const std::set<std::size_t> boundaries = {0, 1, 3, 6, 11, 12};
    for (std::size_t pos = 0; pos <= s.size() + 1; ++pos) {
        EXPECT_EQ(is_char_boundary(s, pos), boundaries.count(pos) != 0) << pos;
    }
    long cp = 0;
    EXPECT_EQ(unit_at("\xE2\x82", 0, cp), 1u);  // cut short: one malformed byte, nothing read past the end
    EXPECT_EQ(cp, -1);
}

// The nearest boundary on either side, at most three steps away: the stray
// continuation byte at 10 makes a run of four, which neither search crosses whole.
TEST(TextUtf8, NearestCharBoundaryStaysWithinThreeSteps) {
    const std::string_view s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80";
    // Indexed by position, 0 to 12. With no boundary within three steps, the search returns the
    // position three steps away. So before(10) is 7 and after(7) is 10, and neither is a character
    // start.
    const std::size_t before[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 7, 11, 12};
    const std::size_t after[] = {0, 1, 3, 3, 6, 6, 6, 10, 11, 11, 11, 11, 12};
    for (std::size_t pos = 0; pos <= s.size() + 1; ++pos) {
        EXPECT_EQ(char_boundary_at_or_before(s, pos), before[pos]) << pos;
        EXPECT_EQ(char_boundary_at_or_after(s, pos), after[pos]) << pos;
    }
}

}  // namespace
}  // namespace tarvelline::text

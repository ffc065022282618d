/*
 * Tests the text helpers used when reading git output: strict UTF-8 checking and lossy repair,
 * splitting into lines and NUL-ended entries, Unicode white-space trimming and splitting, strict
 * decimal parsing, and undoing git's C-style quoting of paths. Each test runs a table of inputs
 * through one helper and compares the result with the expected value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/text.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

using namespace tarvelline::git;

namespace {

// One UTF-8 input, paired with the expected message from utf8_error and the expected output of
// utf8_lossy.
struct Utf8Case {
    std::string bytes;
    const char* error;  // nullptr when valid
    const char* lossy;
};

TEST(GitUtf8, DecodingErrorsNameLengthAndOffset) {
    // Input that stops inside a sequence reports "incomplete" from the lead byte. A valid prefix
    // followed by a bad byte is one error covering the prefix, as in "a\xE2\x82z", which is 2
    // bytes from index 1 and gives one replacement. Overlong, surrogate and out-of-range forms are
    // rejected at their lead byte, and every byte becomes its own replacement, so three bytes give
    // three.
    const Utf8Case cases[] = {
        {"", nullptr, ""},
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", nullptr, "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"ab\xFF" "cd", "invalid utf-8 sequence of 1 bytes from index 2", "ab\xEF\xBF\xBD" "cd"},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0", "\xEF\xBF\xBD"},
        {"x\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 1", "x\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
        {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0",                               // surrogate
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 1", "a\xEF\xBF\xBDz"},
        {"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0", "\xEF\xBF\xBDz"},
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0",                           // > U+10FFFF
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2", "ok\xEF\xBF\xBD"},
        {"ok\xF0", "incomplete utf-8 byte sequence from index 2", "ok\xEF\xBF\xBD"},
        {"\xC3\xA9\xC3", "incomplete utf-8 byte sequence from index 2", "\xC3\xA9\xEF\xBF\xBD"},
        {std::string("nul\0ok", 6), nullptr, std::string("nul\0ok", 6).c_str()},
    };
    for (const auto& c : cases) {
        const auto error = tarvelline::text::utf8_error(c.bytes);
        if (c.error) {
            ASSERT_TRUE(error.has_value()) << c.bytes;
            EXPECT_EQ(*error, c.error);
        } else {
            // gtest only evaluates the streamed message when the expectation fails, so *error is
            // only read when it holds a value.
            EXPECT_FALSE(error.has_value()) << *error;
        }
        // c.lossy is a C string that ends at its first NUL, so the lossy comparison is skipped for
        // inputs that contain one.
        if (c.bytes.find('\0') == std::string::npos) {
            EXPECT_EQ(tarvelline::text::utf8_lossy(c.bytes), c.lossy) << c.bytes;
        }
    }
}

// Collects every line that LineReader yields until next returns false.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    LineReader reader(text);
    for (std::string_view line; reader.next(line);) out.emplace_back(line);
    return out;
}

TEST(GitText, LinesEndAtLineFeedAndDropOneCarriageReturn) {
    using V = std::vector<std::string>;
    // A final line feed does not start an extra empty line, but a lone "\n" is one empty line.
    EXPECT_EQ(lines_of(""), V{});
    EXPECT_EQ(lines_of("\n"), V{""});
    EXPECT_EQ(lines_of("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(lines_of("a\r\nb\r\n"), (V{"a", "b"}));
    // Only one "\r" directly before "\n" is removed, so "a\r\r\n" keeps one "\r".
    EXPECT_EQ(lines_of("a\r\r\n\n"), (V{"a\r", ""}));
    EXPECT_EQ(lines_of("last\r"), V{"last\r"});  // only a "\r" before "\n" goes
    EXPECT_EQ(count_lines("x\ny\n"), 2u);
    EXPECT_EQ(count_lines(""), 0u);
}

TEST(GitText, NulEntriesEndAtEachNul) {
    using V = std::vector<std::string>;
    // Unlike lines, newlines are ordinary bytes inside an entry, and a last entry with no NUL
    // after it still counts.
    const auto entries_of = [](std::string_view text) {
        V out;
        NulEntryReader reader(text);
        for (std::string_view entry; reader.next(entry);) out.emplace_back(entry);
        return out;
    };
    using namespace std::string_view_literals;
    EXPECT_EQ(entries_of(""), V{});
    EXPECT_EQ(entries_of("\0"sv), V{""});
    EXPECT_EQ(entries_of("a\nb\0c\0"sv), (V{"a\nb", "c"}));
    EXPECT_EQ(entries_of("a\0\0last"sv), (V{"a", "", "last"}));
}

TEST(GitText, TrimsAndSplitsAtUnicodeWhiteSpace) {
    // Trimming covers multi-byte white space as well as ASCII, such as the two-byte and three-byte
    // sequences in the next case.
    EXPECT_EQ(tarvelline::text::trim_white_space(" \t\nmain\r\n"), "main");
    EXPECT_EQ(tarvelline::text::trim_white_space("\xC2\xA0\xE3\x80\x80x y\xE2\x80\xA8\xC2\x85"), "x y");
    EXPECT_EQ(tarvelline::text::trim_white_space("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B is not white space
    EXPECT_EQ(tarvelline::text::trim_white_space(" \xE2\x80\x80 "), "");
    // Runs of white space act as one separator, and the ends produce no empty fields.
    EXPECT_EQ(tarvelline::text::split_white_space("  -1,2 \xE2\x80\x83+3\t\tx "), (std::vector<std::string_view>{"-1,2", "+3", "x"}));
    EXPECT_TRUE(tarvelline::text::split_white_space(" \n ").empty());
}

TEST(GitText, ReadsDecimalNumbersStrictly) {
    EXPECT_EQ(parse_u32("0"), 0u);
    EXPECT_EQ(parse_u32("+17"), 17u);
    // The largest value that fits in 32 bits is accepted. One more, "4294967296", is rejected
    // below rather than wrapped.
    EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
    // A sign with no digits, a minus sign, surrounding spaces, a hex prefix and separators all
    // make the whole input invalid.
    for (const char* bad : {"", "+", "-1", "4294967296", "1 ", " 1", "0x1", "1,2", "-"})
        EXPECT_FALSE(parse_u32(bad).has_value()) << bad;
    EXPECT_EQ(parse_i64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_i64("+9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "-", "9223372036854775808", "-9223372036854775809", "1e3"})
        EXPECT_FALSE(parse_i64(bad).has_value()) << bad;
}

}  // namespace

namespace {

// A field is decoded only when it is one complete quoted string. Three-digit octal escapes build
// raw bytes, and a byte sequence that is not UTF-8 becomes U+FFFD.
TEST(GitUnquotePath, DecodesGitsCQuoting) {
    using tarvelline::git::unquote_path;
    const std::pair<std::string, std::string> cases[] = {
        {"plain.txt", "plain.txt"},
        {"sp ace.txt", "sp ace.txt"},  // not quoted: unchanged
        {"\"sp ace.txt\"", "sp ace.txt"},
        {"\"tab\\tname\"", "tab\tname"},
        {"\"nl\\nname\"", "nl\nname"},
        {"\"qu\\\"ote\"", "qu\"ote"},
        {"\"back\\\\slash\"", "back\\slash"},
        {"\"\\a\\b\\v\\f\\r\"", "\a\b\v\f\r"},
        {"\"\\303\\274n\\303\\257.txt\"", "\xC3\xBCn\xC3\xAF.txt"},
        {"\"bad\\377.txt\"", "bad\xEF\xBF\xBD.txt"},  // a byte that is not UTF-8: U+FFFD
        {"\"\\12\"", "12"},                           // not three octal digits: the digits stay
        {"\"open", "\"open"},                         // no closing quote: not quoted
        {"\"a\" b\"", "\"a\" b\""},                   // the quotes do not span the field
        {"\"\"", ""},
    };
    for (const auto& [field, name] : cases) EXPECT_EQ(unquote_path(field), name) << field;
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/line_excerpt.hpp"
#include "text/utf8.hpp"

namespace tarvelline::text {
namespace {

std::string shown(std::string_view line, std::size_t begin, std::size_t end) {
    std::string out;
    const LineExcerpt excerpt = line_excerpt(line, begin, end);
    excerpt.append_to(out);
    EXPECT_EQ(out.size(), excerpt.size());
    return out;
}

constexpr std::size_t M = kExcerptMarginBytes;

// Lines of digits, so that every kept byte tells where it came from.
std::string digits(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

TEST(TextLineExcerpt, KeepsLinesUpToTheLimitWhole) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, kLongLineBytes - 1, kLongLineBytes}) {
        const std::string line = digits(n);
        for (const auto& [begin, end] : {std::pair<std::size_t, std::size_t>{0, 0}, {n / 2, n / 2 + 1}, {n, n}}) {
            EXPECT_EQ(shown(line, begin, end), line) << n;
        }
    }
}

TEST(TextLineExcerpt, CutsALongLineToTheFocusAndAMarginEachSide) {
    const std::string line = digits(10000);
    const std::string cut(kCutMarker);
    struct Case {
        std::size_t begin, end;
        std::string expected;
    };
    const Case cases[] = {
        {5000, 5030, cut + line.substr(5000 - M, 30 + 2 * M) + cut},  // a symbol in the middle
        {0, 30, line.substr(0, 30 + M) + cut},                        // at the start: nothing cut before
        {9990, 10000, cut + line.substr(9990 - M)},                   // at the end: nothing cut after
        {100, 9900, line},                                            // the margins reach both ends
        {10000, 10000, cut + line.substr(10000 - M)},                 // a line before the focus: its end
        {0, 0, line.substr(0, M) + cut},                              // a line after the focus: its start
        {20000, 30000, cut + line.substr(10000 - M)},                 // past the end: clamped
        {6000, 5000, cut + line.substr(6000 - M, 2 * M) + cut},       // end before begin: an empty focus
        {0, 10000, line},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(line, c.begin, c.end), c.expected) << c.begin << ".." << c.end;
}

TEST(TextLineExcerpt, CutsOnCharacterBoundaries) {
    // Two- and three-byte characters in turn: margins land inside them at odd
    // offsets, and each cut widens to keep the whole character.
    std::string line;
    while (line.size() < 3 * kLongLineBytes) line += "\xC3\xA9\xE2\x82\xAC";  // é€
    for (std::size_t at = 2000; at < 2010; ++at) {
        const LineExcerpt e = line_excerpt(line, at, at + 1);
        EXPECT_TRUE(e.cut_before && e.cut_after);
        EXPECT_TRUE(is_valid_utf8(e.kept)) << at;
        EXPECT_GE(e.kept.size(), 2 * M);
        EXPECT_LE(e.kept.size(), 2 * M + 1 + 4);
    }
    // Malformed bytes (a run of continuation bytes) still give a bounded cut.
    const std::string junk(3 * kLongLineBytes, '\x80');
    EXPECT_LE(line_excerpt(junk, 3000, 3000).kept.size(), 2 * M + 6);
}

}  // namespace
}  // namespace tarvelline::text

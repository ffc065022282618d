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
        {2000, 3000, cut + line.substr(2000 - M, 1000 + 2 * M) + cut},  // a focus at the bound: whole
        // A longer focus keeps its first and last M bytes, the middle cut.
        {2000, 3001, cut + line.substr(2000 - M, 2 * M) + cut + line.substr(3001 - M, 2 * M) + cut},
        {3000, 8000, cut + line.substr(3000 - M, 2 * M) + cut + line.substr(8000 - M, 2 * M) + cut},
        {100, 9900, line.substr(0, 100 + M) + cut + line.substr(9900 - M)},  // the margins reach both ends
        {10000, 10000, cut + line.substr(10000 - M)},                 // a line before the focus: its end
        {0, 0, line.substr(0, M) + cut},                              // a line after the focus: its start
        {20000, 30000, cut + line.substr(10000 - M)},                 // past the end: clamped
        {6000, 5000, cut + line.substr(6000 - M, 2 * M) + cut},       // end before begin: an empty focus
        {0, 10000, line.substr(0, M) + cut + line.substr(10000 - M)},  // the whole line as the focus
        {200, 1200, line.substr(0, 1200 + M) + cut},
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
        EXPECT_TRUE(e.cut_before && e.cut_after && !e.cut_middle);
        EXPECT_TRUE(is_valid_utf8(e.head)) << at;
        EXPECT_GE(e.head.size(), 2 * M);
        EXPECT_LE(e.head.size(), 2 * M + 1 + 4);
        // A long focus: its middle cut lands inside characters as well.
        const LineExcerpt m = line_excerpt(line, at, at + 3 * M + at % 7);
        EXPECT_TRUE(m.cut_before && m.cut_middle && m.cut_after);
        EXPECT_TRUE(is_valid_utf8(m.head) && is_valid_utf8(m.tail)) << at;
        for (const std::string_view part : {m.head, m.tail}) {
            EXPECT_GE(part.size(), 2 * M) << at;
            EXPECT_LE(part.size(), 2 * M + 4) << at;
        }
    }
    // Malformed bytes (a run of continuation bytes) still give a bounded cut.
    const std::string junk(3 * kLongLineBytes, '\x80');
    EXPECT_LE(line_excerpt(junk, 3000, 3000).head.size(), 2 * M + 6);
    EXPECT_LE(line_excerpt(junk, 1000, 5000).size(), 4 * M + 12 + 3 * kCutMarker.size());
    for (std::size_t length = kLongFocusBytes - 8; length < kLongFocusBytes + 8; ++length) {
        EXPECT_LE(line_excerpt(junk, 3000, 3000 + length).size(), 4 * M + 12 + 3 * kCutMarker.size()) << length;
    }
}

TEST(TextLineExcerpt, NestedSpansOnOneLineKeepABoundedPartEach) {
    // Classes nested on one minified line: each one's own bytes run nearly to
    // the end of the line, and its excerpt keeps about 2 KB, not the whole
    // rest. The line is made of numbered 10-byte blocks, so that each kept
    // block tells where it came from.
    constexpr std::size_t n = 200000;
    std::string line;
    for (std::size_t i = 0; line.size() < n; ++i) {
        const std::string number = std::to_string(i);
        line += std::string(9 - number.size(), '0') + number + ',';
    }
    const std::string text = "x\n" + line + "\ny";
    const std::string_view on_line = std::string_view(text).substr(2, n);
    const std::size_t bound = 4 * M + 3 * kCutMarker.size();
    for (std::size_t depth = 0; depth < 9000; depth += 7) {
        const std::size_t begin = depth * 10, end = n - depth * 10;
        const LineExcerpt e = span_line_excerpt(text, on_line, 2, TextSpan{2, 2, 2 + begin, 2 + end});
        ASSERT_TRUE(e.cut_middle) << depth;
        EXPECT_LE(e.size(), bound) << depth;
        EXPECT_EQ(e.head.substr(e.cut_before ? M : begin), line.substr(begin, M)) << depth;
        EXPECT_EQ(e.tail.substr(0, M), line.substr(end - M, M)) << depth;
    }
    // Bytes unknown: the span's own line is the focus and is cut alike; a
    // line before or after the span keeps the margin next to it.
    EXPECT_LE(span_line_excerpt(text, on_line, 2, TextSpan{2, 2, 0, 0}).size(), bound);
    EXPECT_EQ(span_line_excerpt(text, on_line, 2, TextSpan{3, 3, 0, 0}).size(), M + kCutMarker.size());
    EXPECT_EQ(span_line_excerpt(text, on_line, 2, TextSpan{1, 1, 0, 0}).size(), M + kCutMarker.size());
}

}  // namespace
}  // namespace tarvelline::text

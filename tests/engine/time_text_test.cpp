/*
 * Tests format_unix_time, which turns seconds since 1970 into a UTC text of the form
 * YYYY-MM-DDThh:mm:ssZ. It is checked against fixed dates, against a slow year-by-year reference
 * on every day near three 400-year cycle starts, and at the largest uint64 value, where the year
 * runs far past four digits.
 */
#include "time_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

std::string slow_reference(std::uint64_t s);  // defined below: the plain year-by-year walk

struct Case { std::uint64_t seconds; const char* text; };

TEST(FormatUnixTime, KnownDates) {
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {86399, "1970-01-01T23:59:59Z"},
        {86400, "1970-01-02T00:00:00Z"},
        {946684799, "1999-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {951868800, "2000-03-01T00:00:00Z"},
        {1709164800, "2024-02-29T00:00:00Z"},
        {4107542400, "2100-03-01T00:00:00Z"},   // 2100 is not a leap year
        {4102358400, "2099-12-31T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {253402300800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(tarvelline::bindings::format_unix_time(c.seconds), c.text) << c.seconds;
}

TEST(FormatUnixTime, MatchesYearByYearWalkAcrossCycles) {
    // Every day boundary around several 400-year cycle edges.
    for (std::uint64_t year_start : {946684800ull, 13569465600ull, 26192246400ull}) {
        for (std::uint64_t d = 0; d < 1500; ++d) {
            // Each walk starts 700 days before a cycle start and covers 1500 days, so it crosses
            // the edge with about two years on each side. The extra 3723 seconds give 01:02:03, so
            // the time fields are never all zero.
            const std::uint64_t s = year_start - 700 * 86400ull + d * 86400ull + 3723;
            ASSERT_EQ(tarvelline::bindings::format_unix_time(s), slow_reference(s)) << s;
        }
    }
}

TEST(FormatUnixTime, U64MaxDoesNotHang) {
    EXPECT_EQ(tarvelline::bindings::format_unix_time(std::numeric_limits<std::uint64_t>::max()),
              "584554051223-11-09T07:00:15Z");
}

// The reference takes whole days and then subtracts one year at a time. Its cost grows with the
// year, so it is only run on dates near the chosen cycle edges.
std::string slow_reference(std::uint64_t s) {
    auto leap = [](std::uint64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
    std::uint64_t d = s / 86400, r = s % 86400, y = 1970;
    while (d >= (leap(y) ? 366u : 365u)) { d -= leap(y) ? 366 : 365; ++y; }
    const unsigned md[] = {31, leap(y) ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned m = 0;
    // After this loop d is the 0-based day within 0-based month m; both get +1 in the output.
    while (d >= md[m]) { d -= md[m]; ++m; }
    char buf[64];
    // %04llu pads the year to at least four digits but prints longer years in full, as in the
    // 10000-01-01 case.
    std::snprintf(buf, sizeof buf, "%04llu-%02u-%02lluT%02llu:%02llu:%02lluZ", (unsigned long long)y, m + 1,
                  (unsigned long long)d + 1, (unsigned long long)(r / 3600), (unsigned long long)(r % 3600 / 60),
                  (unsigned long long)(r % 60));
    return buf;
}

}  // namespace

#include "time_text.hpp"

#include <array>
#include <cstdio>

namespace tarvelline::bindings {
namespace {

bool is_leap(std::uint64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint64_t days_in_year(std::uint64_t year) { return is_leap(year) ? 366 : 365; }

}  // namespace

std::string format_unix_time(std::uint64_t seconds) {
    std::uint64_t days = seconds / 86400;
    const std::uint64_t rest = seconds % 86400;
    const unsigned hour = static_cast<unsigned>(rest / 3600);
    const unsigned minute = static_cast<unsigned>(rest % 3600 / 60);
    const unsigned second = static_cast<unsigned>(rest % 60);

    // Whole 400-year cycles (146097 days each) first, so that even u64 max
    // needs only a few hundred single-year steps; the result is the same as
    // walking year by year from 1970.
    std::uint64_t year = 1970;
    // 1970..2370 is not aligned with the cycle, so walk to 2000 first.
    while (year < 2000 && days >= days_in_year(year)) {
        days -= days_in_year(year);
        ++year;
    }
    if (year == 2000) {
        year += 400 * (days / 146097);
        days %= 146097;
    }
    while (days >= days_in_year(year)) {
        days -= days_in_year(year);
        ++year;
    }

    static constexpr std::array<unsigned, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    for (; month < 11; ++month) {
        const unsigned len = kMonthDays[month] + (month == 1 && is_leap(year) ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04llu-%02u-%02lluT%02u:%02u:%02uZ",
                  static_cast<unsigned long long>(year), month + 1,
                  static_cast<unsigned long long>(days + 1), hour, minute, second);
    return buf;
}

}  // namespace tarvelline::bindings

#pragma once
#include <cstdint>
#include <string>

namespace tarvelline::bindings {

// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970-01-01T00:00:00 UTC (proleptic
// Gregorian calendar, no leap seconds). Years past 9999 simply get more digits.
std::string format_unix_time(std::uint64_t seconds);

}  // namespace tarvelline::bindings

/*
 * Turns single-precision results back into counts and into text in a fixed way. Counts truncate
 * and saturate instead of using an undefined cast. Printing rounds halves to even by its own
 * arithmetic rather than by the floating-point environment.
 */
#include "semantic/float_count.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvelline::semantic {

std::uint64_t saturating_count(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    constexpr float two_pow_64 = 18446744073709551616.0f;
    // 2^64 is exactly representable as a float, and every smaller positive float fits in uint64,
    // so the cast below is defined.
    if (value >= two_pow_64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::string format_no_decimals(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Rounded explicitly rather than through the floating-point environment.
    const double exact = value;
    const double floor = std::floor(exact);
    const double fraction = exact - floor;
    double rounded = floor;
    // For example, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, since its floor of -3 is odd.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

}  // namespace tarvelline::semantic

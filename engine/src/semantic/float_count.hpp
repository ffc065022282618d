#pragma once
#include <cstdint>
#include <string>

// Single-precision arithmetic of the compressor, kept in one place so every
// step converts and rounds the same way.
namespace tarvelline::semantic {

// A byte or chunk count in single precision (round to nearest).
inline float to_f32(std::uint64_t count) { return static_cast<float>(count); }

// Truncates toward zero and saturates: NaN and values <= 0 give 0, values of
// 2^64 or more give the largest count. A plain cast would be undefined there.
std::uint64_t saturating_count(float value);

// `value` with no decimals, rounded to nearest with an exact half to even.
std::string format_no_decimals(float value);

}  // namespace tarvelline::semantic

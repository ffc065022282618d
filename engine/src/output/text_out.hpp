#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Number and padding writers shared by the formatters. All go through
// std::to_chars, so the output never depends on the process locale.
namespace tarvelline::output {

// `value` as plain decimal digits.
void append_decimal(std::string& out, std::uint64_t value);

// `value` right-aligned in `width` characters, padded with spaces on the left;
// a wider number is written in full.
void append_padded(std::string& out, std::uint64_t value, std::size_t width);

// The exact value of `value` rounded to one digit after the point, an exact
// half going to the even digit (12.25 -> "12.2", 12.75 -> "12.8", 100 -> "100.0").
void append_one_decimal(std::string& out, float value);

}  // namespace tarvelline::output

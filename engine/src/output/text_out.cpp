#include "output/text_out.hpp"

#include <charconv>

namespace tarvelline::output {

void append_decimal(std::string& out, std::uint64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto len = static_cast<std::size_t>(res.ptr - buf);
    if (len < width) out.append(width - len, ' ');
    out.append(buf, res.ptr);
}

void append_one_decimal(std::string& out, float value) {
    // The fixed-precision form rounds the exact binary value, ties to even.
    // The largest finite f32 has 39 integer digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 1);
    out.append(buf, res.ptr);
}

}  // namespace tarvelline::output

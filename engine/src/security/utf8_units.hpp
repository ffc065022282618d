#pragma once
#include <cstddef>
#include <string_view>

namespace tarvelline::security {

// Text here may be any bytes. A "unit" is one Unicode scalar value when the
// bytes at that place are its well-formed UTF-8 encoding, otherwise a single
// byte. Counting and cutting by units keeps valid UTF-8 valid and never reads
// past the end of malformed input.

// Length in bytes of the unit starting at `pos` (pos < text.size()); sets
// `code_point` to the scalar value, or to -1 for a malformed byte.
std::size_t unit_at(std::string_view text, std::size_t pos, long& code_point);

inline std::size_t unit_length(std::string_view text, std::size_t pos) {
    long cp;
    return unit_at(text, pos, cp);
}

std::size_t count_units(std::string_view text);

// Unicode White_Space property.
constexpr bool is_unicode_whitespace(long cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// `text` without leading and trailing Unicode whitespace.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace tarvelline::security

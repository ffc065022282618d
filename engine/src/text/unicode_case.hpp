#pragma once
#include <string>
#include <string_view>

namespace tarvelline::text {

// Lower-cases UTF-8 text with the full Unicode lower-case mapping (not only ASCII),
// the way every case-insensitive name and path comparison of the system does.
// Invalid UTF-8 sequences become U+FFFD.
std::string to_lower_full(std::string_view utf8);

}  // namespace tarvelline::text

#pragma once
#include <string>
#include <string_view>

namespace tarvelline::scanner {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by one
// U+FFFD, so that paths with arbitrary bytes still become printable text.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tarvelline::scanner

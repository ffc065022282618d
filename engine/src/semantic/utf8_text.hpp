#pragma once
#include <cstddef>
#include <string_view>

// Byte-level UTF-8 helpers of the semantic compressor. Input is expected to be
// UTF-8 but is never trusted: malformed bytes are simply not white space.
namespace tarvelline::semantic {

// True at 0, at the end, and before any byte that is not a continuation byte.
inline bool is_char_boundary(std::string_view text, std::size_t pos) {
    return pos == 0 || pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// True when every character is Unicode White_Space (also for the empty text).
bool is_all_white_space(std::string_view text);

// `text` without trailing White_Space characters.
std::string_view trim_end(std::string_view text);

// `text` without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

}  // namespace tarvelline::semantic

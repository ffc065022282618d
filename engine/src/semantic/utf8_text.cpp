/*
 * Finds and strips Unicode White_Space by matching its UTF-8 byte sequences in place.
 * space_length_at and space_length_before measure one space character forward or backward from a
 * position, and is_all_white_space, trim_end and trim walk the text with them one whole character
 * at a time.
 */
#include "semantic/utf8_text.hpp"

namespace tarvelline::semantic {
namespace {

// The White_Space property as UTF-8: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
// Matching encodings directly avoids decoding every character.
bool is_ascii_space(unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

bool is_two_byte_space(unsigned char b0, unsigned char b1) {
    return b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0);
}

bool is_three_byte_space(unsigned char b0, unsigned char b1, unsigned char b2) {
    switch (b0) {
        case 0xE1: return b1 == 0x9A && b2 == 0x80;
        case 0xE2:
            // Under E2 80, bytes 80..8A are U+2000..U+200A, and A8, A9 and AF are U+2028, U+2029
            // and U+202F.
            if (b1 == 0x80) return b2 <= 0x8A ? b2 >= 0x80 : (b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF);
            return b1 == 0x81 && b2 == 0x9F;
        case 0xE3: return b1 == 0x80 && b2 == 0x80;
        default: return false;
    }
}

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// Length of the white-space character starting at `pos`, or 0.
std::size_t space_length_at(std::string_view text, std::size_t pos) {
    // Callers pass pos below the size, so left is at least 1; the length checks keep each
    // lookahead inside the text, so a sequence cut off at the end is not white space.
    const std::size_t left = text.size() - pos;
    const unsigned char b0 = byte_at(text, pos);
    if (is_ascii_space(b0)) return 1;
    if (left >= 2 && is_two_byte_space(b0, byte_at(text, pos + 1))) return 2;
    if (left >= 3 && is_three_byte_space(b0, byte_at(text, pos + 1), byte_at(text, pos + 2))) return 3;
    return 0;
}

// Length of the white-space character ending at `end`, or 0.
std::size_t space_length_before(std::string_view text, std::size_t end) {
    if (end >= 1 && is_ascii_space(byte_at(text, end - 1))) return 1;
    if (end >= 2 && is_two_byte_space(byte_at(text, end - 2), byte_at(text, end - 1))) return 2;
    if (end >= 3 && is_three_byte_space(byte_at(text, end - 3), byte_at(text, end - 2), byte_at(text, end - 1)))
        return 3;
    return 0;
}

}  // namespace

bool is_all_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t n = space_length_at(text, pos);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (std::size_t n = space_length_before(text, end)) end -= n;
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    // Trimming the end first turns an all-space text empty before the front scan.
    text = trim_end(text);
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = space_length_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    return text.substr(begin);
}

}  // namespace tarvelline::semantic

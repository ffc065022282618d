/*
 * Classifies Unicode White_Space code points and trims or splits UTF-8 text on them, returning
 * views into the input rather than new strings. white_space_at decodes one- to three-byte forms
 * forward from a position. white_space_before steps back to a lead byte and reuses that decoder,
 * so both trim directions accept exactly the same encodings. Malformed bytes and four-byte
 * sequences count as non-white-space, so they stop a trim and stay inside a split part.
 */
#include "text/white_space.hpp"

#include <cstddef>

namespace tarvelline::text {

bool is_white_space(char32_t c) {
    // Below 0x21 only space and TAB through CR (0x09-0x0D) qualify, so the switch only ever sees
    // code points of 0x21 and above.
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Every White_Space character is at most three bytes long in UTF-8, so a
// decoder for the 1-3 byte forms is all the trim needs; anything else is
// simply "not white space".

// Length of the white-space character starting at s[i], or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    // The i + 1 < s.size() test keeps the read of the second byte in range; a lead byte at the
    // very end is simply not white space.
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b1 & 0xC0) != 0x80) return 0;
        const char32_t c = (char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F);
        // The c >= 0x80 test rejects overlong forms: C0 A0 decodes to 0x20 but returns 0, so a
        // disguised space is not trimmed.
        return c >= 0x80 && is_white_space(c) ? 2 : 0;
    }
    if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
        const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
        // For example, E2 80 A8 gives 0x2000 | 0x00 | 0x28 = U+2028 and a length of 3; the c >=
        // 0x800 test rejects overlong three-byte forms.
        return c >= 0x800 && is_white_space(c) ? 3 : 0;
    }
    return 0;
}

// Length of the white-space character ending just before s[end], or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
    // Callers only call this with end > 0, so s[end - 1] is in range.
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return is_white_space(last) ? 1 : 0;
    // Walks back past at most two continuation bytes to find a lead byte; len <= end keeps the
    // index from going below zero.
    for (std::size_t len = 2; len <= 3 && len <= end; ++len) {
        const auto lead = static_cast<unsigned char>(s[end - len]);
        if ((lead & 0xC0) == 0x80) continue;  // still inside the character
        // The forward decode must span exactly len bytes. A space followed by a stray continuation
        // byte decodes to length 1, not 2, so it returns 0.
        return white_space_at(s, end - len) == len ? len : 0;
    }
    return 0;
}

}  // namespace

std::string_view trim_start_white_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = white_space_at(s, i);
        if (n == 0) break;
        i += n;
    }
    return s.substr(i);
}

std::string_view trim_end_white_space(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        const std::size_t n = white_space_before(s, end);
        if (n == 0) break;
        end -= n;
    }
    return s.substr(0, end);
}

std::string_view trim_white_space(std::string_view s) {
    return trim_end_white_space(trim_start_white_space(s));
}

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size()) {
            const std::size_t n = white_space_at(s, pos);
            if (n == 0) break;
            pos += n;
        }
        // The skip loop may have eaten trailing white space up to the end; stopping here avoids
        // pushing an empty part.
        if (pos >= s.size()) break;
        const std::size_t start = pos;
        while (pos < s.size() && white_space_at(s, pos) == 0) ++pos;
        parts.push_back(s.substr(start, pos - start));
    }
    return parts;
}

}  // namespace tarvelline::text

#include "security/utf8_units.hpp"

namespace tarvelline::security {

namespace {

constexpr bool is_continuation(unsigned char b, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return b >= lo && b <= hi;
}

}  // namespace

std::size_t unit_at(std::string_view text, std::size_t pos, long& code_point) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const std::size_t left = text.size() - pos;
    const unsigned char b0 = p[0];
    code_point = -1;
    if (b0 < 0x80) {
        code_point = b0;
        return 1;
    }
    // Lead byte ranges and the first continuation byte's bounds exclude
    // overlong forms, surrogates and values above U+10FFFF.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    if (left < len || !is_continuation(p[1], lo, hi)) return 1;
    for (std::size_t i = 2; i < len; ++i) {
        if (!is_continuation(p[i])) return 1;
    }
    long cp = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    code_point = cp;
    return len;
}

std::size_t count_units(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += unit_length(text, pos)) ++n;
    return n;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        long cp;
        const std::size_t len = unit_at(text, begin, cp);
        if (!is_unicode_whitespace(cp)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // The last unit starts at most three bytes back; a malformed tail byte
        // is a unit of its own and is not whitespace.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        long cp;
        const std::size_t len = unit_at(text, start, cp);
        if (start + len != end) break;  // `end - 1` is a malformed byte
        if (!is_unicode_whitespace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace tarvelline::security

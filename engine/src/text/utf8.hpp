#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 by the rules of well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. Every function here accepts any bytes and never
// reads past the end of its input.
namespace tarvelline::text {

// True when every byte of `bytes` is ASCII (below 0x80).
bool is_ascii(std::string_view bytes) noexcept;

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Where the first bad UTF-8 sequence of `bytes` lies, or nothing when the bytes are
// valid. The text is the decoding error as users see it:
//   "invalid utf-8 sequence of N bytes from index I"   (a bad sequence of N bytes at I)
//   "incomplete utf-8 byte sequence from index I"      (input ends inside a sequence)
std::optional<std::string> utf8_error(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by one
// U+FFFD, so that arbitrary bytes (paths, process output) become printable text.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 encoding of the scalar value `code_point` (at most U+10FFFF)
// to `out`.
void append_utf8(std::string& out, char32_t code_point);

// True at 0, at the end, and before any byte that is not a continuation byte.
inline bool is_char_boundary(std::string_view text, std::size_t pos) noexcept {
    return pos == 0 || pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// The nearest character boundary at or before / at or after `pos`. A UTF-8
// character is at most four bytes, so a boundary lies within three steps;
// inside malformed bytes, where none may be that near, the place three steps
// away is taken, so a cut there costs nothing but never runs on.
inline std::size_t char_boundary_at_or_before(std::string_view text, std::size_t pos) noexcept {
    for (int step = 0; step < 3 && !is_char_boundary(text, pos); ++step) --pos;
    return pos;
}
inline std::size_t char_boundary_at_or_after(std::string_view text, std::size_t pos) noexcept {
    for (int step = 0; step < 3 && !is_char_boundary(text, pos); ++step) ++pos;
    return pos;
}

// Stepping through text that may be any bytes. A "unit" is one Unicode scalar
// value when the bytes at that place are its well-formed UTF-8 encoding,
// otherwise a single byte. Counting and cutting by units keeps valid UTF-8
// valid and never reads past the end of malformed input.

// Length in bytes of the unit starting at `pos` (pos < text.size()); sets
// `code_point` to the scalar value, or to -1 for a malformed byte.
inline std::size_t unit_at(std::string_view text, std::size_t pos, long& code_point) noexcept;

inline std::size_t unit_length(std::string_view text, std::size_t pos) noexcept {
    long cp;
    return unit_at(text, pos, cp);
}

// The number of units of `text`.
std::size_t count_units(std::string_view text) noexcept;

// Inline below: the tokenizer and the glob matcher step through text with
// unit_at one character at a time.

namespace detail {

// What the bytes at one place hold.
struct Sequence {
    std::size_t valid = 0;   // length of the well-formed sequence there, 0 when there is none
    std::size_t bad = 0;     // otherwise: length of the maximal prefix of a well-formed
                             // sequence (what one U+FFFD replaces), at least 1
    bool cut_short = false;  // otherwise: the input ends inside that prefix
};

// Checks the sequence starting at p[0], with `n` (> 0) bytes available. The lead
// byte's range and the first continuation byte's bounds exclude overlong forms,
// surrogates and values above U+10FFFF.
inline Sequence sequence_at(const unsigned char* p, std::size_t n) noexcept {
    const unsigned char c = p[0];
    if (c < 0x80) return {1, 0, false};
    std::size_t width;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        width = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        width = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        width = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {0, 1, false};
    }
    for (std::size_t k = 1; k < width; ++k) {
        if (k >= n) return {0, k, true};
        const unsigned char b = p[k];
        const bool fits = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
        if (!fits) return {0, k, false};
    }
    return {width, 0, false};
}

}  // namespace detail

inline std::size_t unit_at(std::string_view text, std::size_t pos, long& code_point) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const std::size_t len = detail::sequence_at(p, text.size() - pos).valid;
    if (len == 0) {
        code_point = -1;
        return 1;
    }
    long cp = p[0] & (len == 1 ? 0x7F : 0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    code_point = cp;
    return len;
}

}  // namespace tarvelline::text

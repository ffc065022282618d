#include "tokenizer/pretokenizer.hpp"

#include "tokenizer/unicode_class.hpp"

namespace tarvelline::tokenizer {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

inline bool in(Char c, ClassSet set) { return (c.set & set) != 0; }

// End of the longest run of chars in `set` starting at i.
inline std::size_t run_end(const std::uint8_t* s, std::size_t n, std::size_t i, ClassSet set) {
    while (i < n) {
        const Char c = char_at(s, n, i);
        if (!in(c, set)) break;
        i += c.len;
    }
    return i;
}

inline bool is_ascii_letter(std::uint8_t b, char lower) { return (b | 0x20) == static_cast<std::uint8_t>(lower); }

// Length of (?i:'s|'t|'re|'ve|'m|'ll|'d) at i, or 0. Case-insensitive matching uses
// simple case folding, under which U+017F (long s) also matches 's'.
inline std::size_t contraction_len(const std::uint8_t* s, std::size_t n, std::size_t i) {
    if (i + 1 >= n || s[i] != '\'') return 0;
    const std::uint8_t c = s[i + 1];
    if (is_ascii_letter(c, 's') || is_ascii_letter(c, 't') || is_ascii_letter(c, 'm') || is_ascii_letter(c, 'd'))
        return 2;
    if (c == 0xC5 && i + 2 < n && s[i + 2] == 0xBF) return 3;
    if (i + 2 < n) {
        const std::uint8_t d = s[i + 2];
        if ((is_ascii_letter(c, 'r') || is_ascii_letter(c, 'v')) && is_ascii_letter(d, 'e')) return 3;
        if (is_ascii_letter(c, 'l') && is_ascii_letter(d, 'l')) return 3;
    }
    return 0;
}

// [\r\n]* (with_slash: [\r\n/]*) from i.
inline std::size_t newline_tail(const std::uint8_t* s, std::size_t n, std::size_t i, bool with_slash) {
    while (i < n && (s[i] == '\r' || s[i] == '\n' || (with_slash && s[i] == '/'))) ++i;
    return i;
}

// \s*[\r\n]+ | \s+(?!\S) | \s+ for a piece starting with white space at i.
inline std::size_t white_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i) {
    std::size_t k = i;
    std::size_t last_newline = kNone;
    std::size_t last_start = i;
    while (k < n) {
        const Char c = char_at(s, n, k);
        if (!in(c, kWhite)) break;
        if (c.set == bit(CharClass::Newline)) last_newline = k;
        last_start = k;
        k += c.len;
    }
    // \s* backtracks to the last newline of the run, where [\r\n]+ takes just it.
    if (last_newline != kNone) return last_newline + 1;
    // \s+(?!\S): the whole run at the end of the text, else all but its last char.
    if (k == n) return n;
    if (last_start > i) return last_start;
    return k;
}

// ` ?[^\s\p{L}\p{N}]+` followed by the newline tail, or kNone.
inline std::size_t punct_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i, Char c0, bool with_slash) {
    if (s[i] == ' ' && i + 1 < n && in(char_at(s, n, i + 1), kNotSpaceLetterNumber))
        return newline_tail(s, n, run_end(s, n, i + 1, kNotSpaceLetterNumber), with_slash);
    if (in(c0, kNotSpaceLetterNumber)) return newline_tail(s, n, run_end(s, n, i, kNotSpaceLetterNumber), with_slash);
    return kNone;
}

inline std::size_t digits_end(const std::uint8_t* s, std::size_t n, std::size_t i) {
    for (int taken = 0; taken < 3 && i < n; ++taken) {
        const Char c = char_at(s, n, i);
        if (!in(c, kNumber)) break;
        i += c.len;
    }
    return i;
}

// o200k alternative 1 from j (after the optional prefix):
// [\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+ then the contraction.
std::size_t o200k_lower_tail(const std::uint8_t* s, std::size_t n, std::size_t j) {
    std::size_t k = j;
    std::size_t last_lowerish = kNone;
    std::uint32_t last_lowerish_len = 0;
    Char c{0, 0};
    while (k < n) {
        c = char_at(s, n, k);
        if (!in(c, kUpperish)) break;
        if (in(c, kLowerish)) {
            last_lowerish = k;
            last_lowerish_len = c.len;
        }
        k += c.len;
    }
    std::size_t e;
    if (k < n && in(c, kLowerish)) {
        // The upper run stays whole; the lower run takes everything after it.
        e = run_end(s, n, k, kLowerish);
    } else if (last_lowerish != kNone) {
        // The upper run gives back chars until its last lower-ish one, which alone
        // forms the lower run (the chars after it are upper-only or end the run).
        e = last_lowerish + last_lowerish_len;
    } else {
        return kNone;
    }
    return e + contraction_len(s, n, e);
}

// o200k alternative 2 from j: [\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]* then the contraction.
std::size_t o200k_upper_tail(const std::uint8_t* s, std::size_t n, std::size_t j) {
    const std::size_t k = run_end(s, n, j, kUpperish);
    if (k == j) return kNone;
    const std::size_t e = run_end(s, n, k, kLowerish);
    return e + contraction_len(s, n, e);
}

}  // namespace

std::size_t o200k_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i) {
    const Char c0 = char_at(s, n, i);
    // The optional [^\r\n\p{L}\p{N}] prefix is tried taken, then (a mark can also
    // start the letter runs) not taken.
    const bool prefix = in(c0, kNotNewlineLetterNumber);
    const bool bare = in(c0, kUpperish | kLowerish);
    std::size_t e;
    if (prefix && (e = o200k_lower_tail(s, n, i + c0.len)) != kNone) return e;
    if (bare && (e = o200k_lower_tail(s, n, i)) != kNone) return e;
    if (prefix && (e = o200k_upper_tail(s, n, i + c0.len)) != kNone) return e;
    if (bare && (e = o200k_upper_tail(s, n, i)) != kNone) return e;
    if (in(c0, kNumber)) return digits_end(s, n, i);
    if ((e = punct_piece_end(s, n, i, c0, true)) != kNone) return e;
    if (in(c0, kWhite)) return white_piece_end(s, n, i);
    return i + c0.len;  // unreachable: every class starts some alternative
}

std::size_t cl100k_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i) {
    if (const std::size_t len = contraction_len(s, n, i)) return i + len;
    const Char c0 = char_at(s, n, i);
    if (in(c0, kNotNewlineLetterNumber)) {
        const std::size_t j = i + c0.len;
        if (j < n && in(char_at(s, n, j), kLetter)) return run_end(s, n, j, kLetter);
    } else if (in(c0, kLetter)) {
        return run_end(s, n, i, kLetter);
    }
    if (in(c0, kNumber)) return digits_end(s, n, i);
    if (const std::size_t e = punct_piece_end(s, n, i, c0, false); e != kNone) return e;
    if (in(c0, kWhite)) return white_piece_end(s, n, i);
    return i + c0.len;  // unreachable: every class starts some alternative
}

}  // namespace tarvelline::tokenizer

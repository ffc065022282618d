#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/utf8.hpp"

// Code point classes of the byte-pair pre-tokenizers, after Unicode 16.0 (the
// version the published encodings' reference implementation classifies with).
namespace tarvelline::tokenizer {

enum class CharClass : std::uint8_t {
    Other = 0,        // punctuation, symbols, controls, unassigned, invalid UTF-8 bytes
    Upper = 1,        // Lu, Lt
    Lower = 2,        // Ll
    LetterOther = 3,  // Lm, Lo
    Mark = 4,         // Mn, Mc, Me
    Number = 5,       // Nd, Nl, No
    Space = 6,        // White_Space other than \r and \n
    Newline = 7,      // \r, \n
};

// Sets of classes as bit masks, so one test answers "is this char in [...]".
using ClassSet = std::uint8_t;
constexpr ClassSet bit(CharClass c) { return static_cast<ClassSet>(1u << static_cast<unsigned>(c)); }
constexpr ClassSet kLetter = bit(CharClass::Upper) | bit(CharClass::Lower) | bit(CharClass::LetterOther);
constexpr ClassSet kNumber = bit(CharClass::Number);
constexpr ClassSet kWhite = bit(CharClass::Space) | bit(CharClass::Newline);
// [^\r\n\p{L}\p{N}]
constexpr ClassSet kNotNewlineLetterNumber = bit(CharClass::Other) | bit(CharClass::Mark) | bit(CharClass::Space);
// [^\s\p{L}\p{N}]
constexpr ClassSet kNotSpaceLetterNumber = bit(CharClass::Other) | bit(CharClass::Mark);
// [\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}] and [\p{Ll}\p{Lm}\p{Lo}\p{M}]
constexpr ClassSet kUpperish = bit(CharClass::Upper) | bit(CharClass::LetterOther) | bit(CharClass::Mark);
constexpr ClassSet kLowerish = bit(CharClass::Lower) | bit(CharClass::LetterOther) | bit(CharClass::Mark);

namespace detail {
extern const std::uint8_t kUnicodeClassStage1[0x1100];
extern const std::uint8_t kUnicodeClassStage2[][256];
}  // namespace detail

inline CharClass class_of_code_point(std::uint32_t cp) {
    return static_cast<CharClass>(detail::kUnicodeClassStage2[detail::kUnicodeClassStage1[cp >> 8]][cp & 0xFF]);
}

// One decoded character: its class as a one-bit set and its length in bytes.
struct Char {
    ClassSet set;
    std::uint32_t len;
};

// Decodes the character at s[i] (i < n). A byte that does not start a valid UTF-8
// sequence (overlong, surrogate, beyond U+10FFFF, truncated) is one Other char.
inline Char char_at(const std::uint8_t* s, std::size_t n, std::size_t i) {
    const std::uint8_t b0 = s[i];
    if (b0 < 0x80) return {bit(class_of_code_point(b0)), 1};
    long cp;
    const std::size_t len = text::unit_at(std::string_view(reinterpret_cast<const char*>(s), n), i, cp);
    if (cp < 0) return {bit(CharClass::Other), 1};
    return {bit(class_of_code_point(static_cast<std::uint32_t>(cp))), static_cast<std::uint32_t>(len)};
}

}  // namespace tarvelline::tokenizer

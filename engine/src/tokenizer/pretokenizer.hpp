#pragma once
#include <cstddef>
#include <cstdint>

// Hand-written pre-tokenizers equivalent to the published split patterns of the
// two encodings (leftmost-first alternation, greedy quantifiers with backtracking):
//
// o200k_base:
//   [^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?
//   |[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?
//   |\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+
// cl100k_base:
//   (?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+
//   |\s+(?!\S)|\s+
//
// \s is the Unicode White_Space property (so U+0085 and U+00A0 are spaces) and
// the classes follow Unicode 16.0. Each function returns the end of the piece that
// starts at byte i (i < n); every position starts a non-empty piece, so the
// pieces tile the text. Linear in the length of the text.
namespace tarvelline::tokenizer {

std::size_t o200k_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i);
std::size_t cl100k_piece_end(const std::uint8_t* s, std::size_t n, std::size_t i);

}  // namespace tarvelline::tokenizer

#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "embedding/settings.hpp"
#include "tokenizer/token_model.hpp"

namespace tarvelline::embedding {

// The identifiers of one chunk text.
struct ChunkHash {
    std::string id;         // "ec_" + the first 32 hex digits of full_hash
    std::string full_hash;  // 64 lower-case hex digits of BLAKE3(normalize_chunk_text(text))
};

// The form a chunk text is hashed in, so that texts differing only in line
// endings, trailing white space, surrounding blank lines or Unicode
// composition share one id: NFC; "\r\n" and then lone "\r" become "\n";
// trailing White_Space cut from every line; leading and trailing empty lines
// dropped; lines joined with "\n" and no final "\n". Pure; safe on any thread.
std::string normalize_chunk_text(std::string_view text);

// The id and full hash of `text`. Pure; never fails.
ChunkHash hash_chunk_content(std::string_view text);

// The model chunk tokens are counted for: the settings' token_model resolved
// leniently, claude when it names nothing.
tokenizer::TokenModel chunk_token_model(const EmbedSettings& settings);

// Token count of a chunk text under the settings' model and the tokenizer
// flags; the empty text counts 0. Safe on any thread (shares the token cache).
std::uint32_t count_chunk_tokens(const EmbedSettings& settings, const tokenizer::Tokenizer& tokenizer,
                                 std::string_view text);
std::uint32_t count_chunk_tokens(tokenizer::TokenModel model, const tokenizer::Tokenizer& tokenizer,
                                 std::string_view text);

}  // namespace tarvelline::embedding

#include "embedding/hasher.hpp"

#include <blake3.h>

#include "embedding/normalizer.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::embedding {

ChunkHash hash_chunk_content(std::string_view text) {
    // The normalised text is gathered in a buffer each thread keeps, so that
    // hashing a chunk allocates nothing once the buffer has grown, and BLAKE3
    // sees the whole text in one call (where its wide SIMD paths apply).
    thread_local std::string normal;
    normal.clear();
    const ComposedText composed = compose_and_unify_breaks(text);
    emit_normalized_lines(composed.view, [](std::string_view piece) { normal.append(piece); });
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, normal.data(), normal.size());
    std::uint8_t digest[BLAKE3_OUT_LEN];
    blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);

    static constexpr char kHex[] = "0123456789abcdef";
    ChunkHash out;
    out.full_hash.resize(2 * BLAKE3_OUT_LEN);
    for (std::size_t i = 0; i < BLAKE3_OUT_LEN; ++i) {
        out.full_hash[2 * i] = kHex[digest[i] >> 4];
        out.full_hash[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    out.id.reserve(35);
    out.id.append("ec_").append(out.full_hash, 0, 32);
    return out;
}

tokenizer::TokenModel chunk_token_model(const EmbedSettings& settings) {
    return tokenizer::token_model_from_name(settings.token_model).value_or(tokenizer::TokenModel::Claude);
}

std::uint32_t count_chunk_tokens(tokenizer::TokenModel model, const tokenizer::Tokenizer& tokenizer,
                                 std::string_view text) {
    if (text.empty()) return 0;
    return tokenizer::count_tokens_for_model(tokenizer, text, model);
}

std::uint32_t count_chunk_tokens(const EmbedSettings& settings, const tokenizer::Tokenizer& tokenizer,
                                 std::string_view text) {
    return count_chunk_tokens(chunk_token_model(settings), tokenizer, text);
}

}  // namespace tarvelline::embedding

#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/token_model.hpp"
#include "tokenizer/core.hpp"

// The process-wide token-count cache: a sharded map from (text hash, model) to a
// count, each shard under its own reader-writer lock. Only a 64-bit hash of the
// text is kept, so texts with equal hashes share counts; the Tokenizer flags are
// not part of the key.
namespace tarvelline::tokenizer {

inline constexpr std::size_t kTokenCacheLimit = 100000;

// SipHash-1-3 with both keys zero over the text's bytes followed by 0xFF.
std::uint64_t hash_text_for_cache(std::string_view text);

std::optional<std::uint32_t> token_cache_get(std::uint64_t text_hash, model::TokenModel model);

// Runs the eviction rule (when the shards hold kTokenCacheLimit entries or more
// between them, every shard is emptied) and then stores the count.
void token_cache_put(std::uint64_t text_hash, model::TokenModel model, std::uint32_t count);

// Entries held across all shards (a snapshot under concurrent use).
std::size_t token_cache_size();

}  // namespace tarvelline::tokenizer

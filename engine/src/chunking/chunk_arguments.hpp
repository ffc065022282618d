#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// A chunking request that cannot be served, with the message the caller sees.
struct ChunkArgumentError {
    std::string message;
};

// The budget and the strategy name of a request, checked in that order; the
// first failure is the answer:
//   0:           "max_tokens cannot be 0. Use a value >= 100 for meaningful chunks, or omit to use default (8000)"
//   below 100:   "max_tokens <n> is too small. Minimum is 100 tokens for meaningful chunks."
//   other name:  "Invalid strategy: <name as given>. Use 'fixed', 'file', 'module', 'symbol', 'semantic',
//                or 'dependency'"
// Names are compared after full lower-casing.
std::variant<ChunkStrategy, ChunkArgumentError> check_chunk_arguments(std::uint32_t max_tokens,
                                                                      std::string_view strategy_name);

}  // namespace tarvelline::chunking

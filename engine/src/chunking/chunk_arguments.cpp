/*
 * Checks a chunking request before any work is done and yields either the strategy to use or the
 * message for the caller. The budget is tested first (zero, then below 100), and only then the
 * name. The name is fully lower-cased and looked up in a fixed table of six names. An unknown name
 * is quoted back in the error exactly as given.
 */
#include "chunking/chunk_arguments.hpp"

#include <array>
#include <utility>

#include "text/unicode_case.hpp"

namespace tarvelline::chunking {
namespace {

constexpr std::uint32_t kMinimumBudget = 100;

constexpr std::array<std::pair<std::string_view, ChunkStrategy>, 6> kStrategyNames = {{
    {"fixed", ChunkStrategy::Fixed},
    {"file", ChunkStrategy::File},
    {"module", ChunkStrategy::Module},
    {"symbol", ChunkStrategy::Symbol},
    {"semantic", ChunkStrategy::Semantic},
    {"dependency", ChunkStrategy::Dependency},
}};

}  // namespace

std::variant<ChunkStrategy, ChunkArgumentError> check_chunk_arguments(std::uint32_t max_tokens,
                                                                      std::string_view strategy_name) {
    // Zero gets its own message, which points to the default, ahead of the general minimum test.
    if (max_tokens == 0) {
        return ChunkArgumentError{
            "max_tokens cannot be 0. Use a value >= 100 for meaningful chunks, or omit to use default (8000)"};
    }
    // For example, 99 gives "max_tokens 99 is too small..." and 100 passes.
    if (max_tokens < kMinimumBudget) {
        return ChunkArgumentError{"max_tokens " + std::to_string(max_tokens) +
                                  " is too small. Minimum is 100 tokens for meaningful chunks."};
    }
    // "Module" becomes "module" and maps to ChunkStrategy::Module. "modules" matches no entry and
    // falls through to the error.
    const std::string lowered = text::to_lower_full(strategy_name);
    for (const auto& [name, strategy] : kStrategyNames) {
        if (lowered == name) return strategy;
    }
    return ChunkArgumentError{"Invalid strategy: " + std::string(strategy_name) +
                              ". Use 'fixed', 'file', 'module', 'symbol', 'semantic', or 'dependency'"};
}

}  // namespace tarvelline::chunking

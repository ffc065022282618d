#include "compression/semantic_level.hpp"

#include <variant>

#include "semantic/semantic.hpp"

namespace tarvelline::compression {

std::optional<std::string> semantic_level_text(std::string_view content) {
    semantic::SemanticConfig config;
    config.min_chunk_size = 100;
    config.max_chunk_size = 2000;
    config.similarity_threshold = 0.7f;
    config.budget_ratio = 0.5f;
    auto result = semantic::semantic_compress_text(config, content);
    if (auto* text = std::get_if<std::string>(&result)) return std::move(*text);
    return std::nullopt;
}

}  // namespace tarvelline::compression

/*
 * Produces the semantic compression level of one text by filling a semantic::SemanticConfig with
 * fixed values and returning the copying compressor's result.
 */
#include "compression/semantic_level.hpp"

#include "semantic/semantic.hpp"

namespace tarvelline::compression {

text::CopiedText semantic_level_text(std::string_view content) {
    semantic::SemanticConfig config;
    config.min_chunk_size = 100;
    config.max_chunk_size = 2000;
    config.similarity_threshold = 0.7f;
    config.budget_ratio = 0.5f;
    return semantic::semantic_compress_copied(config, content);
}

}  // namespace tarvelline::compression

/*
 * Validates embedding settings against the limits in settings.hpp, returning the first violation
 * or nothing.
 */
#include "embedding/settings.hpp"

namespace tarvelline::embedding {

std::optional<EmbedError> validate_embed_settings(const EmbedSettings& settings) {
    if (settings.max_tokens > kMaxTokensLimit) {
        return EmbedError{EmbedError::InvalidSettings{"max_tokens", "exceeds limit of 100000"}};
    }
    // Example: max_tokens 0 with the default min_tokens 50 fails here.
    if (settings.min_tokens > settings.max_tokens) {
        return EmbedError{EmbedError::InvalidSettings{"min_tokens", "cannot exceed max_tokens"}};
    }
    if (settings.algorithm_version > kMaxAlgorithmVersion) {
        return EmbedError{EmbedError::UnsupportedAlgorithmVersion{settings.algorithm_version, kMaxAlgorithmVersion}};
    }
    return std::nullopt;
}

}  // namespace tarvelline::embedding

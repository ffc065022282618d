/*
 * Turns a SemanticError into its user message: a fixed prefix per kind followed by its text, or
 * one fixed sentence.
 */
#include "semantic/semantic.hpp"

namespace tarvelline::semantic {

std::string SemanticError::display() const {
    switch (kind) {
        case Kind::ModelLoading: return "Model loading failed: " + text;
        case Kind::Embedding: return "Embedding generation failed: " + text;
        case Kind::Clustering: return "Clustering failed: " + text;
        case Kind::FeatureNotAvailable: break;
    }
    // Also reached by a kind value outside the enumerators.
    return "Feature not available: embeddings feature not enabled";
}

}  // namespace tarvelline::semantic

#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "text/copied_text.hpp"

namespace tarvelline::semantic {

// Settings of the heuristic compressor. Callers fill the two sizes with 100 and
// 2000; the ratio is the share of chunks (or of the text's length) to keep.
struct SemanticConfig {
    std::optional<std::string> model_path;  // carried for callers; no model is ever loaded
    std::uint64_t min_chunk_size = 100;
    std::uint64_t max_chunk_size = 2000;
    float similarity_threshold = 0.7f;  // carried; no step reads it
    float budget_ratio = 0.5f;
};

// The compressor's error value. `semantic_compress_text` never produces one,
// but callers keep their error paths: the Python function raises ValueError
// "Compression failed: " + display(), the "semantic" level keeps the content.
struct SemanticError {
    enum class Kind : std::uint8_t { ModelLoading, Embedding, Clustering, FeatureNotAvailable };
    Kind kind = Kind::FeatureNotAvailable;
    std::string text;  // payload of the first three kinds

    std::string display() const;
};

using SemanticResult = std::variant<std::string, SemanticError>;

// Shortens `text` towards `config.budget_ratio` of its size by folding a
// repeated pattern or line, keeping an evenly spaced subset of its chunks, or
// cutting it at a natural break; every omission is stated in a note. Works on
// bytes and never cuts inside a UTF-8 character. Never fails; keeps no state.
SemanticResult semantic_compress_text(const SemanticConfig& config, std::string_view text);

// The text semantic_compress_text gives, as copies of `text` (which must
// outlive the result) and notes of the compressor's own, so that a caller can
// tell which of its lines are lines of `text`.
text::CopiedText semantic_compress_copied(const SemanticConfig& config, std::string_view text);

// Where to cut `text` so that about `target` bytes remain: the last "\n", else
// the last space, past target / 2 within the first `target` bytes, else
// `target` moved back to a character boundary. `target` >= size gives the size.
std::size_t find_break_point(std::string_view text, std::uint64_t target);

}  // namespace tarvelline::semantic

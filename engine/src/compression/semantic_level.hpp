#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::compression {

// The "semantic" level for one text: the semantic compressor's result with
// the default settings (budget ratio 0.5, similarity 0.7, chunks 100 to 2000
// bytes), or nothing when the compressor reports an error.
std::optional<std::string> semantic_level_text(std::string_view content);

}  // namespace tarvelline::compression

#pragma once
#include <string_view>

#include "text/copied_text.hpp"

namespace tarvelline::compression {

// The "semantic" level for one text: the semantic compressor's result with
// the default settings (budget ratio 0.5, similarity 0.7, chunks 100 to 2000
// bytes), as copies of `content` and the compressor's notes.
text::CopiedText semantic_level_text(std::string_view content);

}  // namespace tarvelline::compression

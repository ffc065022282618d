#include "compression/apply.hpp"

#include <tbb/parallel_for.h>

#include "compression/focused.hpp"
#include "compression/line_filters.hpp"
#include "compression/line_origins.hpp"
#include "compression/semantic_level.hpp"

namespace tarvelline::compression {

namespace {

text::CopiedText compressed(const model::RepoFile& file, CompressionLevel level) {
    const std::string_view content = *file.content;
    switch (level) {
        case CompressionLevel::Minimal: return keep_non_blank_lines(content);
        case CompressionLevel::Balanced:
            return keep_code_lines(content, comment_dialect(file.language, file.relative_path));
        case CompressionLevel::Aggressive:
        case CompressionLevel::Extreme: return keep_declaration_lines(content);
        case CompressionLevel::Focused: return focused_content(content, file.symbols);
        case CompressionLevel::Semantic: return semantic_level_text(content);
        case CompressionLevel::None: break;
    }
    text::CopiedText unchanged(content);
    unchanged.copy(content);
    return unchanged;
}

}  // namespace

void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level) {
    if (level == CompressionLevel::None) return;
    // Each file is compressed on its own, on the pool.
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        model::RepoFile& file = files[i];
        if (!file.content) return;
        text::CopiedText result = compressed(file, level);
        // The numbers are read off the copies before the source text goes.
        file.line_numbers = source_line_numbers(result);
        file.content = result.take_text();
    });
}

}  // namespace tarvelline::compression

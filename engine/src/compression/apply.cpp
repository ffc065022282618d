#include "compression/apply.hpp"

#include <tbb/parallel_for.h>

#include "compression/focused.hpp"
#include "compression/line_filters.hpp"
#include "compression/semantic_level.hpp"

namespace tarvelline::compression {

void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level) {
    if (level == CompressionLevel::None) return;
    // Each file is compressed on its own, on the pool.
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        model::RepoFile& file = files[i];
        if (!file.content) return;
        std::string& content = *file.content;
        switch (level) {
            case CompressionLevel::None: break;
            case CompressionLevel::Minimal: content = keep_non_blank_lines(content); break;
            case CompressionLevel::Balanced: content = keep_code_lines(content); break;
            case CompressionLevel::Aggressive:
            case CompressionLevel::Extreme: content = keep_declaration_lines(content); break;
            case CompressionLevel::Focused: content = focused_content(content, file.symbols); break;
            case CompressionLevel::Semantic:
                if (auto compressed = semantic_level_text(content)) content = std::move(*compressed);
                break;
        }
    });
}

}  // namespace tarvelline::compression

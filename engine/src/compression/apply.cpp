#include "compression/apply.hpp"

#include <algorithm>
#include <limits>

#include "compression/comment_lines.hpp"
#include "compression/focused.hpp"
#include "compression/line_filters.hpp"
#include "compression/lines.hpp"
#include "compression/line_origins.hpp"
#include "compression/semantic_level.hpp"
#include "scanner/parallel.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::compression {

namespace {

std::optional<CommentDialect> dialect_of(const model::RepoFile& file) {
    return comment_dialect(file.language, file.relative_path);
}

// `comments`: the file's comment lines as read, when known.
text::CopiedText compressed(const model::RepoFile& file, CompressionLevel level, const std::vector<bool>* comments) {
    const std::string_view content = *file.content;
    switch (level) {
        case CompressionLevel::Minimal: return keep_non_blank_lines(content);
        case CompressionLevel::Balanced: {
            const auto lines = split_lines(content);
            if (comments != nullptr && comments->size() == lines.size())
                return keep_code_lines(content, lines, *comments);
            const auto dialect = dialect_of(file);
            if (!dialect) return keep_non_blank_lines(content);
            return keep_code_lines(content, lines, whole_line_comments(lines, *dialect));
        }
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

// Every line of `content` under its own number, 1 to the line count (0
// beyond 2^32 - 1, as for compressed content).
std::vector<std::uint32_t> own_line_numbers(std::string_view content) {
    const std::uint64_t count = scanner::count_lines(content);
    std::vector<std::uint32_t> numbers(count);
    const std::uint64_t numbered = std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max());
    for (std::uint64_t i = 0; i < numbered; ++i) numbers[i] = static_cast<std::uint32_t>(i + 1);
    return numbers;
}

}  // namespace

CommentLines find_comment_lines(const std::vector<model::RepoFile>& files, CompressionLevel level) {
    if (level != CompressionLevel::Balanced) return {};
    CommentLines comments(files.size());
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        const model::RepoFile& file = files[i];
        if (!file.content) return;
        if (const auto dialect = dialect_of(file)) comments[i] = whole_line_comments(split_lines(*file.content), *dialect);
    });
    return comments;
}

void apply_compression(std::vector<model::RepoFile>& files, CompressionLevel level, const CommentLines& comments) {
    // Each file is compressed on its own, on the pool.
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        model::RepoFile& file = files[i];
        if (!file.content) return;
        // Unchanged content still gets its numbers: a file whose first line
        // starts with digits and a colon (a YAML "200: OK", a log) would
        // otherwise be read as carrying numbers of its own, and lose them.
        if (level == CompressionLevel::None) {
            file.line_numbers = own_line_numbers(*file.content);
            return;
        }
        text::CopiedText result = compressed(file, level, i < comments.size() ? &comments[i] : nullptr);
        // The numbers are read off the copies before the source text goes.
        file.line_numbers = source_line_numbers(result);
        file.content = result.take_text();
    });
}

}  // namespace tarvelline::compression

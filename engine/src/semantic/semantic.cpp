#include "semantic/semantic.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "semantic/chunking.hpp"
#include "semantic/float_count.hpp"
#include "semantic/folding.hpp"
#include "text/white_space.hpp"

namespace tarvelline::semantic {
namespace {

// Texts shorter than this are never truncated.
constexpr std::size_t kMinTruncateLength = 10;

// Cuts `piece` (a view into the source of `out`) at a natural break near
// ratio x its length, with a note giving the share asked for and the bytes
// kept. False, and nothing written, when the cut would keep all or nothing.
bool truncate_at_break(text::CopiedText& out, std::string_view piece, float ratio) {
    const std::uint64_t len = piece.size();
    if (len < kMinTruncateLength || !(ratio < 1.0f)) return false;
    const std::uint64_t target = saturating_count(to_f32(len) * ratio);
    if (target == 0 || target >= len) return false;
    const std::size_t cut = find_break_point(piece, target);
    if (cut == 0 || cut >= len) return false;
    out.copy(text::trim_end_white_space(piece.substr(0, cut)));
    out.write("\n/* ... truncated to ");
    out.write(format_no_decimals(ratio * 100.0f));
    out.write("% (");
    out.write(std::to_string(cut));
    out.write(" of ");
    out.write(std::to_string(len));
    out.write(" chars) ... */");
    return true;
}

// Keeps ceil(n x ratio) chunks, evenly spaced from the first, joined by blank
// lines, and counts the rest in a note.
void select_chunks(text::CopiedText& out, const std::vector<std::string_view>& chunks, float ratio) {
    const std::uint64_t total = chunks.size();
    const std::uint64_t keep = saturating_count(std::ceil(to_f32(total) * ratio));
    const std::uint64_t step = std::max<std::uint64_t>(total / std::max<std::uint64_t>(keep, 1), 1);
    auto for_each_kept = [&](auto&& visit) {
        std::uint64_t kept = 0;
        for (std::uint64_t i = 0; i < total && kept < keep; i += step, ++kept) visit(kept, chunks[i]);
        return kept;
    };
    std::size_t size = 0;
    for_each_kept([&](std::uint64_t, std::string_view chunk) { size += chunk.size() + 2; });
    out.reserve(size + 64);
    const std::uint64_t kept = for_each_kept([&](std::uint64_t index, std::string_view chunk) {
        if (index > 0) out.write("\n\n");
        out.copy(chunk);
    });
    if (kept < total) {
        out.write("\n\n/* ... ");
        out.write(std::to_string(total - kept));
        out.write(" chunks compressed (");
        out.write(format_no_decimals(to_f32(kept) / to_f32(total) * 100.0f));
        out.write("% of original) ... */");
    }
}

text::CopiedText compress(const SemanticConfig& config, std::string_view text) {
    const float ratio = config.budget_ratio;
    if (auto folded = fold_repeated_pattern(text, ratio)) return std::move(*folded);
    if (auto folded = fold_repeated_line(text)) return std::move(*folded);

    text::CopiedText out(text);
    const std::vector<std::string_view> chunks =
        split_into_chunks(text, {config.min_chunk_size, config.max_chunk_size});
    if (chunks.empty()) {
        if (!truncate_at_break(out, text, ratio)) out.copy(text);
        return out;
    }
    if (chunks.size() == 1 && truncate_at_break(out, chunks.front(), ratio)) return out;
    select_chunks(out, chunks, ratio);
    return out;
}

}  // namespace

SemanticResult semantic_compress_text(const SemanticConfig& config, std::string_view text) {
    return compress(config, text).take_text();
}

text::CopiedText semantic_compress_copied(const SemanticConfig& config, std::string_view text) {
    return compress(config, text);
}

}  // namespace tarvelline::semantic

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

// Cuts `text` at a natural break near ratio x its length, with a note giving
// the share asked for and the bytes kept. Nothing when the cut would keep all
// or nothing.
std::optional<std::string> truncate_at_break(std::string_view text, float ratio) {
    const std::uint64_t len = text.size();
    if (len < kMinTruncateLength || !(ratio < 1.0f)) return std::nullopt;
    const std::uint64_t target = saturating_count(to_f32(len) * ratio);
    if (target == 0 || target >= len) return std::nullopt;
    const std::size_t cut = find_break_point(text, target);
    if (cut == 0 || cut >= len) return std::nullopt;
    std::string out(text::trim_end_white_space(text.substr(0, cut)));
    out += "\n/* ... truncated to ";
    out += format_no_decimals(ratio * 100.0f);
    out += "% (";
    out += std::to_string(cut);
    out += " of ";
    out += std::to_string(len);
    out += " chars) ... */";
    return out;
}

// Keeps ceil(n x ratio) chunks, evenly spaced from the first, joined by blank
// lines, and counts the rest in a note.
std::string select_chunks(const std::vector<std::string_view>& chunks, float ratio) {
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
    std::string out;
    out.reserve(size + 64);
    const std::uint64_t kept = for_each_kept([&](std::uint64_t index, std::string_view chunk) {
        if (index > 0) out += "\n\n";
        out += chunk;
    });
    if (kept < total) {
        out += "\n\n/* ... ";
        out += std::to_string(total - kept);
        out += " chunks compressed (";
        out += format_no_decimals(to_f32(kept) / to_f32(total) * 100.0f);
        out += "% of original) ... */";
    }
    return out;
}

std::string compress(const SemanticConfig& config, std::string_view text) {
    const float ratio = config.budget_ratio;
    if (auto folded = fold_repeated_pattern(text, ratio)) return std::move(*folded);
    if (auto folded = fold_repeated_line(text)) return std::move(*folded);

    const std::vector<std::string_view> chunks =
        split_into_chunks(text, {config.min_chunk_size, config.max_chunk_size});
    if (chunks.empty()) {
        if (auto cut = truncate_at_break(text, ratio)) return std::move(*cut);
        return std::string(text);
    }
    if (chunks.size() == 1) {
        if (auto cut = truncate_at_break(chunks.front(), ratio)) return std::move(*cut);
    }
    return select_chunks(chunks, ratio);
}

}  // namespace

SemanticResult semantic_compress_text(const SemanticConfig& config, std::string_view text) {
    return compress(config, text);
}

}  // namespace tarvelline::semantic

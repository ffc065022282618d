/*
 * Builds the focused compression of one file from its parsed symbols. select_symbols picks which
 * symbols to show, and each becomes a FocusRange widened by kContextLines or, when its lines are
 * unusable, a signature entry. Ranges are sorted by start line and then joined by merge_ranges.
 * Kept code lines are copied from the file into a CopiedText under generated headers, so their
 * source lines stay traceable. When no symbol yields anything, the declaration-line filter is used
 * instead.
 */
#include "compression/focused.hpp"

#include <algorithm>
#include <limits>

#include "compression/line_filters.hpp"
#include "compression/lines.hpp"
#include "repomap/kind_word.hpp"
#include "text/white_space.hpp"

namespace tarvelline::compression {

namespace {

constexpr std::size_t kMaxPrimarySymbols = 30;
constexpr std::size_t kMaxFallbackSymbols = 20;
constexpr std::uint32_t kContextLines = 2;

bool is_primary_kind(model::SymbolKind k) {
    using K = model::SymbolKind;
    return k == K::Function || k == K::Class || k == K::Interface || k == K::Struct || k == K::Enum ||
           k == K::Trait;
}

// The first pass keeps symbols in their given order, at most 30 non-private functions and types.
// Only when it finds none does the second pass take up to 20 symbols of any kind except imports,
// so the two caps never add up.
std::vector<const model::Symbol*> select_symbols(const std::vector<model::Symbol>& symbols) {
    std::vector<const model::Symbol*> picked;
    for (const auto& s : symbols) {
        if (picked.size() == kMaxPrimarySymbols) break;
        if (is_primary_kind(s.kind) && s.visibility != model::Visibility::Private) picked.push_back(&s);
    }
    if (!picked.empty()) return picked;
    for (const auto& s : symbols) {
        if (picked.size() == kMaxFallbackSymbols) break;
        if (s.kind != model::SymbolKind::Import) picked.push_back(&s);
    }
    return picked;
}

// Expects ranges sorted by start line, since each is compared only with the last block; the 64-bit
// sum keeps end_line + 1 from wrapping at the u32 maximum. For example 3..7 and 8..10 become
// 3..10, while 3..7 and 9..10 stay apart, and labels already in a block are not repeated.
std::vector<FocusRange> merge_ranges(std::vector<FocusRange> sorted) {
    std::vector<FocusRange> merged;
    for (auto& r : sorted) {
        // Touching (next line) or overlapping ranges join the previous block.
        if (!merged.empty() && std::uint64_t{r.start_line} <= std::uint64_t{merged.back().end_line} + 1) {
            auto& m = merged.back();
            m.end_line = std::max(m.end_line, r.end_line);
            for (auto& label : r.labels) {
                if (std::find(m.labels.begin(), m.labels.end(), label) == m.labels.end())
                    m.labels.push_back(std::move(label));
            }
        } else {
            merged.push_back(std::move(r));
        }
    }
    return merged;
}

}  // namespace

void sort_focus_ranges_by_start_line(std::vector<FocusRange>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const FocusRange& a, const FocusRange& b) { return a.start_line < b.start_line; });
}

text::CopiedText focused_content(std::string_view content, const std::vector<model::Symbol>& symbols) {
    if (symbols.empty()) return keep_declaration_lines(content);
    const auto lines = split_lines(content);
    if (lines.empty()) return text::CopiedText(content);
    // A file of more than 2^32-1 lines cannot be addressed by u32 line numbers;
    // clamping keeps every range inside the file.
    const std::uint32_t line_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(lines.size(), std::numeric_limits<std::uint32_t>::max()));

    std::vector<FocusRange> ranges;
    std::vector<std::string> additional;
    for (const model::Symbol* s : select_symbols(symbols)) {
        std::string label;
        label.append(repomap::symbol_kind_word(s->kind)).append(": ").append(s->name);
        if (s->start_line >= 1 && s->end_line >= s->start_line && s->start_line <= line_count) {
            const std::uint32_t start = s->start_line > kContextLines ? s->start_line - kContextLines : 1;
            const std::uint32_t end_ctx = s->end_line > std::numeric_limits<std::uint32_t>::max() - kContextLines
                                              ? std::numeric_limits<std::uint32_t>::max()
                                              : s->end_line + kContextLines;
            ranges.push_back(FocusRange{{std::move(label)}, start, std::min(end_ctx, line_count)});
        } else if (s->signature) {
            std::string entry = "// ";
            entry.append(label).append("\n").append(text::trim_white_space(*s->signature));
            additional.push_back(std::move(entry));
        }
    }
    if (ranges.empty() && additional.empty()) return keep_declaration_lines(content);

    sort_focus_ranges_by_start_line(ranges);
    text::CopiedText out(content);
    for (const auto& block : merge_ranges(std::move(ranges))) {
        out.write("// Focused symbols: ");
        for (std::size_t i = 0; i < block.labels.size(); ++i) {
            if (i) out.write(", ");
            out.write(block.labels[i]);
        }
        out.write('\n');
        // Lines are 1-based and clamped to line_count, so lines[ln - 1] stays in range, and the
        // 64-bit counter cannot wrap past end_line.
        for (std::uint64_t ln = block.start_line; ln <= block.end_line; ++ln) {
            if (ln != block.start_line) out.write('\n');
            out.copy(lines[ln - 1]);
        }
        out.write("\n\n");
    }
    if (!additional.empty()) {
        out.write("// Additional signatures\n");
        for (const auto& e : additional) {
            out.write(e);
            out.write('\n');
        }
    }
    return out;
}

}  // namespace tarvelline::compression

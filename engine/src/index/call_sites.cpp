#include "index/call_sites.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "index/call_column.hpp"
#include "index/lookups.hpp"
#include "index/symbol_result.hpp"

namespace tarvelline::index {
namespace {

struct SiteKey {
    std::uint32_t caller;
    std::uint32_t callee;
    std::uint32_t line;
    friend bool operator==(const SiteKey&, const SiteKey&) = default;
};

struct SiteKeyHash {
    std::size_t operator()(const SiteKey& k) const noexcept {
        std::uint64_t h = (std::uint64_t{k.caller} << 32) ^ k.callee;
        h ^= std::uint64_t{k.line} * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};

struct CallLine {
    std::uint32_t line;
    std::optional<std::uint32_t> column;
};

// The first line of the caller's span (clamped to the file) that calls `name`;
// the caller's first line, without column, when none does. A span that runs
// backwards holds no line.
CallLine find_call_line(const IndexSymbol& caller, const std::vector<std::string_view>* lines, std::string_view name) {
    if (lines) {
        const std::uint64_t first = std::max<std::uint64_t>(caller.span.start_line, 1);
        const std::uint64_t last = std::min<std::uint64_t>(caller.span.end_line, lines->size());
        for (std::uint64_t n = first; n <= last; ++n) {
            if (const auto column = find_call_column((*lines)[n - 1], name)) {
                return {static_cast<std::uint32_t>(n), column};
            }
        }
    }
    return {caller.span.start_line, std::nullopt};
}

void append_number(std::string& out, std::uint64_t number) {
    const std::string digits = std::to_string(number);
    if (digits.size() < 4) out.append(4 - digits.size(), ' ');
    out += digits;
}

}  // namespace

std::optional<CallExcerpt> numbered_excerpt(const std::vector<std::string_view>& lines, std::uint64_t line,
                                            std::uint64_t before, std::uint64_t after) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t count = lines.size();
    const std::uint64_t at = line == 0 ? 0 : line - 1;
    const std::uint64_t start = at > before ? at - before : 0;
    const std::uint64_t reach = after >= kMax - at ? kMax : at + after + 1;  // saturating
    const std::uint64_t end = std::min(count, reach);
    if (start >= count) return std::nullopt;
    CallExcerpt excerpt;
    excerpt.start_line = start + 1;
    excerpt.end_line = end;
    for (std::uint64_t i = start; i < end; ++i) {
        if (i > start) excerpt.text += '\n';
        excerpt.text += i == at ? '>' : ' ';
        append_number(excerpt.text, i + 1);
        excerpt.text += " | ";
        excerpt.text += lines[i];
    }
    return excerpt;
}

std::vector<CallSite> query_call_sites(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                       std::string_view name, std::uint64_t lines_before, std::uint64_t lines_after,
                                       SourceLineCache& sources) {
    std::vector<CallSite> out;
    std::unordered_set<SiteKey, SiteKeyHash> seen;
    const std::size_t count = index.symbols.size();
    for (const IndexSymbol* callee : symbols_by_name(index, name)) {
        for (const std::uint32_t c : called_by.targets(callee->id)) {
            if (c >= count) continue;
            const IndexSymbol& caller = index.symbols[c];
            const std::string_view file = file_path_of(index.files, caller.file_id);
            const std::vector<std::string_view>* lines = sources.lines(file);
            const CallLine call = find_call_line(caller, lines, name);
            if (!seen.insert({c, callee->id, call.line}).second) continue;

            CallSite& site = out.emplace_back();
            site.caller = caller.name;
            site.callee = callee->name;
            site.file = file;
            site.line = call.line;
            site.column = call.column;
            site.caller_id = caller.id;
            site.callee_id = callee->id;
            if (lines) site.context = numbered_excerpt(*lines, call.line, lines_before, lines_after);
        }
    }
    return out;
}

}  // namespace tarvelline::index

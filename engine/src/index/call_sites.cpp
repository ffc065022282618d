#include "index/call_sites.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <tbb/parallel_for.h>

#include "index/call_column.hpp"
#include "index/symbols_named.hpp"
#include "index/symbol_result.hpp"
#include "text/line_excerpt.hpp"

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
                                            std::uint64_t before, std::uint64_t after, std::size_t focus_begin,
                                            std::size_t focus_end) {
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
        const std::string_view text = lines[i];
        const text::LineExcerpt kept = i < at   ? text::line_excerpt(text, text.size(), text.size())
                                       : i > at ? text::line_excerpt(text, 0, 0)
                                                : text::line_excerpt(text, focus_begin, focus_end);
        kept.append_to(excerpt.text);
    }
    return excerpt;
}

std::vector<CallSite> query_call_sites(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                       std::string_view name, std::uint64_t lines_before, std::uint64_t lines_after,
                                       SourceLineCache& sources, const SymbolNameTable* names) {
    // Every (callee, caller) pair in walk order. A caller's call line and
    // excerpt depend on the caller alone (the name is the same for every
    // callee), so each distinct caller is worked out once, on the worker pool,
    // after its file has been read there.
    struct Caller {
        std::uint32_t symbol;
        const std::vector<std::string_view>* lines = nullptr;
        CallLine call{};
        std::shared_ptr<const CallExcerpt> excerpt;
    };
    struct Pair {
        const IndexSymbol* callee;
        std::uint32_t caller;  // position in `callers`
    };
    const std::size_t count = index.symbols.size();
    std::vector<Pair> pairs;
    std::vector<Caller> callers;
    std::unordered_map<std::uint32_t, std::uint32_t> caller_slot;
    std::vector<std::string_view> files;
    std::vector<bool> listed(index.files.size(), false);
    for (const IndexSymbol* callee : symbols_named(index, name, names)) {
        for (const std::uint32_t c : called_by.targets(callee->id)) {
            if (c >= count) continue;
            const auto [slot, added] = caller_slot.try_emplace(c, static_cast<std::uint32_t>(callers.size()));
            if (added) callers.emplace_back().symbol = c;
            pairs.push_back({callee, slot->second});
            const std::uint32_t file_id = index.symbols[c].file_id;
            if (file_id < listed.size() && !listed[file_id]) {
                listed[file_id] = true;
                files.push_back(index.files[file_id].path);
            }
        }
    }
    sources.prefetch(files);
    std::vector<const std::vector<std::string_view>*> lines_of_file(index.files.size(), nullptr);
    for (std::size_t f = 0; f < index.files.size(); ++f) {
        if (listed[f]) lines_of_file[f] = sources.lines(index.files[f].path);
    }
    const std::vector<std::string_view>* unknown_file_lines = sources.lines(kUnknownFile);

    tbb::parallel_for(std::size_t{0}, callers.size(), [&](std::size_t i) {
        Caller& caller = callers[i];
        const IndexSymbol& symbol = index.symbols[caller.symbol];
        caller.lines = symbol.file_id < lines_of_file.size() ? lines_of_file[symbol.file_id] : unknown_file_lines;
        caller.call = find_call_line(symbol, caller.lines, name);
        if (!caller.lines) return;
        const std::size_t column = caller.call.column.value_or(0);
        const std::size_t name_end = caller.call.column ? column + name.size() : column;
        if (auto excerpt = numbered_excerpt(*caller.lines, caller.call.line, lines_before, lines_after, column, name_end)) {
            caller.excerpt = std::make_shared<const CallExcerpt>(std::move(*excerpt));
        }
    });

    // A site already listed is not repeated: decided in walk order.
    std::vector<const Pair*> kept;
    std::unordered_set<SiteKey, SiteKeyHash> seen;
    for (const Pair& pair : pairs) {
        const Caller& caller = callers[pair.caller];
        if (seen.insert({caller.symbol, pair.callee->id, caller.call.line}).second) kept.push_back(&pair);
    }

    std::vector<CallSite> out(kept.size());
    tbb::parallel_for(std::size_t{0}, kept.size(), [&](std::size_t i) {
        const Pair& pair = *kept[i];
        const Caller& caller = callers[pair.caller];
        const IndexSymbol& symbol = index.symbols[caller.symbol];
        CallSite& site = out[i];
        site.caller = symbol.name;
        site.callee = pair.callee->name;
        site.file = file_path_of(index.files, symbol.file_id);
        site.line = caller.call.line;
        site.column = caller.call.column;
        site.caller_id = symbol.id;
        site.callee_id = pair.callee->id;
        site.context = caller.excerpt;
    });
    return out;
}

}  // namespace tarvelline::index

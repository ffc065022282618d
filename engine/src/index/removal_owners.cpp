#include "index/removal_owners.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "index/builder/parse_files.hpp"
#include "index/hunk_overlaps.hpp"
#include "parser/thread_parser.hpp"

namespace tarvelline::index {
namespace {

constexpr std::uint32_t kGone = UINT32_MAX;

// What tells a symbol of one side from the others of its file: name, kind and
// the name of its parent (empty for none).
std::string identity_key(std::string_view name, IndexSymbolKind kind, std::string_view parent) {
    std::string key;
    key.reserve(name.size() + parent.size() + 3);
    key.append(name).push_back('\0');
    key.push_back(static_cast<char>(kind));
    key.push_back('\0');
    key.append(parent);
    return key;
}

// Keyed, as the names come from the file's text.
using PositionsByKey = std::unordered_map<std::string, std::vector<std::uint32_t>, KeyedTextHash, std::equal_to<>>;

// The key of the `k`th of a file's symbols, whose ids start at `first_id`.
std::string key_of(std::span<const IndexSymbol> symbols, std::uint32_t k, std::uint32_t first_id) {
    const IndexSymbol& s = symbols[k];
    std::string_view parent;
    if (s.parent && *s.parent >= first_id && *s.parent - first_id < symbols.size()) {
        parent = symbols[*s.parent - first_id].name;
    }
    return identity_key(s.name, s.kind, parent);
}

// The key of a symbol together with its signature (absent and empty apart).
std::string signed_key(const std::string& key, const std::optional<std::string>& signature) {
    std::string out = key;
    out.push_back('\0');
    if (signature) out.append("+").append(*signature);
    return out;
}

// For each old symbol (as the index records them, ids from 0), the position
// of the new symbol it stands for, or kGone.
std::vector<std::uint32_t> new_positions(std::span<const IndexSymbol> old, std::span<const IndexSymbol> symbols) {
    const std::uint32_t first_id = symbols.empty() ? 0 : symbols.front().id;
    PositionsByKey new_by_key, new_by_signed_key;
    for (std::uint32_t k = 0; k < symbols.size(); ++k) {
        std::string key = key_of(symbols, k, first_id);
        if (symbols[k].signature) new_by_signed_key[signed_key(key, symbols[k].signature)].push_back(k);
        new_by_key[std::move(key)].push_back(k);
    }
    PositionsByKey old_by_key, old_by_signed_key;
    std::vector<std::string> old_keys(old.size());
    std::vector<std::uint32_t> rank(old.size()), signed_rank(old.size());
    std::vector<std::string> signed_keys(old.size());
    for (std::uint32_t j = 0; j < old.size(); ++j) {
        old_keys[j] = key_of(old, j, 0);
        std::vector<std::uint32_t>& same = old_by_key[old_keys[j]];
        rank[j] = static_cast<std::uint32_t>(same.size());
        same.push_back(j);
        if (!old[j].signature) continue;
        signed_keys[j] = signed_key(old_keys[j], old[j].signature);
        std::vector<std::uint32_t>& same_signed = old_by_signed_key[signed_keys[j]];
        signed_rank[j] = static_cast<std::uint32_t>(same_signed.size());
        same_signed.push_back(j);
    }
    // The rank among the symbols of one key, where both sides hold as many of it;
    // else the rank among those with the same signature too, on the same terms.
    std::vector<std::uint32_t> out(old.size(), kGone);
    for (std::uint32_t j = 0; j < old.size(); ++j) {
        const auto found = new_by_key.find(old_keys[j]);
        if (found == new_by_key.end()) continue;
        if (found->second.size() == old_by_key[old_keys[j]].size()) {
            out[j] = found->second[rank[j]];
            continue;
        }
        if (!old[j].signature) continue;
        const auto signed_found = new_by_signed_key.find(signed_keys[j]);
        if (signed_found != new_by_signed_key.end() &&
            signed_found->second.size() == old_by_signed_key[signed_keys[j]].size())
            out[j] = signed_found->second[signed_rank[j]];
    }
    return out;
}

// For each old symbol, the new position of the nearest symbol that remains
// among itself and the symbols around it (by span nesting), or kGone.
std::vector<std::uint32_t> nearest_remaining(const std::vector<LineRange>& spans,
                                             const std::vector<std::uint32_t>& mapped) {
    std::vector<std::uint32_t> order;
    order.reserve(spans.size());
    for (std::uint32_t j = 0; j < spans.size(); ++j) {
        if (spans[j].first <= spans[j].last) order.push_back(j);
    }
    // Outer spans before the spans they hold; of equal spans, the first is outer.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return spans[a].first != spans[b].first ? spans[a].first < spans[b].first : spans[a].last > spans[b].last;
    });
    std::vector<std::uint32_t> out(spans.size(), kGone);
    std::vector<std::uint32_t> open;  // the spans around the current one, outermost first
    for (const std::uint32_t j : order) {
        while (!open.empty() && spans[open.back()].last < spans[j].first) open.pop_back();
        out[j] = mapped[j] != kGone ? mapped[j] : open.empty() ? kGone : out[open.back()];
        open.push_back(j);
    }
    return out;
}

}  // namespace

std::vector<bool> removals_at_edges(std::span<const LineRange> spans, const ChangedLines& changed) {
    std::vector<std::uint32_t> firsts, lasts;
    firsts.reserve(spans.size());
    lasts.reserve(spans.size());
    for (const LineRange& s : spans) {
        if (s.first > s.last) continue;
        firsts.push_back(s.first);
        lasts.push_back(s.last);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(lasts.begin(), lasts.end());
    const std::vector<std::uint32_t> enclosing = innermost_enclosing(spans, changed.removal_points);
    std::vector<bool> out(changed.removal_points.size(), false);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t p = changed.removal_points[i];
        out[i] = enclosing[i] == kNoSpan || std::binary_search(lasts.begin(), lasts.end(), p) ||
                 (p < UINT32_MAX && std::binary_search(firsts.begin(), firsts.end(), static_cast<std::uint32_t>(p + 1)));
    }
    return out;
}

std::optional<std::vector<std::optional<RemovalOwners>>> owners_from_old_side(std::span<const IndexSymbol> symbols,
                                                                               std::string_view old_text,
                                                                               IndexLanguage language,
                                                                               const ChangedLines& changed,
                                                                               const std::vector<bool>& at_edge) {
    const std::optional<parser::Language> parser_language = parser_language_of(language);
    if (!parser_language) return std::nullopt;
    auto parsed = parser::parse_with_thread_parser(parser::ThreadParser::Local, old_text, *parser_language);
    if (!parsed) return std::nullopt;
    IndexedFileData old;
    take_symbols(std::move(parsed).value(), old);
    std::vector<LineRange> old_spans;
    old_spans.reserve(old.symbols.size());
    for (const IndexSymbol& s : old.symbols) old_spans.push_back({s.span.start_line, s.span.end_line});
    const std::vector<std::uint32_t> mapped = new_positions(old.symbols, symbols);
    const std::vector<std::uint32_t> remaining = nearest_remaining(old_spans, mapped);

    std::vector<std::optional<RemovalOwners>> out(changed.removal_points.size());
    std::vector<LineTouch> touches;   // the marked removals' old lines, ascending
    std::vector<std::size_t> point_of;  // the removal point of each touch
    for (std::size_t i = 0; i < out.size() && i < changed.removed_old.size() && i < at_edge.size(); ++i) {
        if (!at_edge[i]) continue;
        out[i].emplace();
        const LineRange removed = changed.removed_old[i];
        if (removed.first > removed.last) continue;
        touches.push_back({removed, false});
        point_of.push_back(i);
    }
    // Every old symbol holding a removed line; each is listed at the first
    // removal it held, which is where its owner is reported first anyway.
    each_overlap_once(
        old_spans, touches, [](std::uint32_t) { return true; },
        [&](std::size_t t, std::uint32_t j) {
            if (mapped[j] != kGone) out[point_of[t]]->holding.push_back(mapped[j]);
        });
    InnermostSpans innermost(old_spans);
    std::vector<std::size_t> listed_at(symbols.size(), SIZE_MAX);  // the touch that listed a symbol last
    for (std::size_t t = 0; t < touches.size(); ++t) {
        RemovalOwners& owners = *out[point_of[t]];
        std::sort(owners.holding.begin(), owners.holding.end());
        owners.holding.erase(std::unique(owners.holding.begin(), owners.holding.end()), owners.holding.end());
        innermost.walk_unseen(touches[t].lines.first, touches[t].lines.last,
                              [&](std::uint32_t j) {
                                  const std::uint32_t k = remaining[j];
                                  if (k == kGone || listed_at[k] == t) return;
                                  listed_at[k] = t;
                                  owners.innermost.push_back(k);
                              });
    }
    return out;
}

}  // namespace tarvelline::index

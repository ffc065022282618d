/*
 * Groups each name's symbols for lookup by anchor. The constructor walks every name group once,
 * putting unanchored symbols into flat lists and turning anchored ones into per-file runs of
 * anchors, each with its member symbols and enclosing anchor. Three offset arrays, one slot per
 * name plus one, mark where each name's slices end. The free functions build per-symbol tables
 * from CallScopes: the nesting body, the enclosing non-module symbol, and the C++-scope flag.
 */
#include "index/builder/anchored_names.hpp"

#include <utility>

namespace tarvelline::index {

AnchoredNames::AnchoredNames(const SymbolIndex& index, const NameGroups& names,
                             std::span<const std::uint32_t> anchor_of, const std::vector<bool>& closed) {
    // Slot n+1 receives the end of name n's slice, so name n owns [offsets[n], offsets[n+1]) in
    // each list.
    unanchored_offsets_.assign(names.size() + 1, 0);
    open_offsets_.assign(names.size() + 1, 0);
    run_offsets_.assign(names.size() + 1, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // (anchor, symbol) of one file
    for (std::uint32_t n = 0; n < names.size(); ++n) {
        // A name's symbols ascend by id, so by file too.
        std::uint32_t file = kUnresolved;
        for (const std::uint32_t id : names.group(n)) {
            if (anchor_of[id] == kUnresolved) {
                unanchored_.push_back(id);
                // An empty closed vector counts every unanchored symbol as open.
                if (closed.empty() || !closed[id]) open_.push_back(id);
                continue;
            }
            // A change of file flushes the pairs collected so far as one run of the previous file.
            if (index.symbols[id].file_id != file) {
                if (!pairs.empty()) add_run(index, file, pairs);
                file = index.symbols[id].file_id;
            }
            pairs.emplace_back(anchor_of[id], id);
        }
        if (!pairs.empty()) add_run(index, file, pairs);
        unanchored_offsets_[n + 1] = static_cast<std::uint32_t>(unanchored_.size());
        open_offsets_[n + 1] = static_cast<std::uint32_t>(open_.size());
        run_offsets_[n + 1] = static_cast<std::uint32_t>(runs_.size());
    }
}

void AnchoredNames::add_run(const SymbolIndex& index, std::uint32_t file,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    const auto span_of = [&](std::uint32_t id) -> const LineSpan& { return index.symbols[id].span; };
    // Outer anchors come first: earlier start, then later end, then anchor id, which also keeps
    // the pairs of one anchor next to each other for the loop below.
    std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
        const LineSpan& x = span_of(a.first);
        const LineSpan& y = span_of(b.first);
        if (x.start_line != y.start_line) return x.start_line < y.start_line;
        if (x.end_line != y.end_line) return x.end_line > y.end_line;
        return a < b;
    });
    Run run{file, static_cast<std::uint32_t>(anchors_.size()), 0, true};
    std::vector<std::uint32_t> open;  // the anchors holding the current one, outermost first
    for (std::size_t i = 0; i < pairs.size();) {
        const std::uint32_t anchor = pairs[i].first;
        const LineSpan& span = span_of(anchor);
        Anchor entry{span.start_line, span.end_line, kUnresolved, static_cast<std::uint32_t>(members_.size()), 0};
        for (; i < pairs.size() && pairs[i].first == anchor; ++i) members_.push_back(pairs[i].second);
        entry.members_end = static_cast<std::uint32_t>(members_.size());
        while (!open.empty() && anchors_[open.back()].end_line < span.start_line) open.pop_back();
        // Anchors that ended before this one starts have just been popped. Example: A 1-10, B 3-5,
        // C 8-12: B gets parent A; at C, B is popped, A ends at 10 < 12, so the run is marked as
        // not nesting and C still takes A as parent.
        if (!open.empty()) {
            // One that begins within the last open anchor must end within it too.
            if (anchors_[open.back()].end_line < span.end_line) run.nests = false;
            // The parent is a position in anchors_, not a symbol id.
            entry.parent = open.back();
        }
        open.push_back(static_cast<std::uint32_t>(anchors_.size()));
        anchors_.push_back(entry);
    }
    run.anchors_end = static_cast<std::uint32_t>(anchors_.size());
    runs_.push_back(run);
    // Cleared so the constructor can reuse the buffer for the next file.
    pairs.clear();
}

std::vector<std::uint32_t> nesting_bodies(const SymbolIndex& index, const CallScopes& scopes) {
    std::vector<std::uint32_t> out(index.symbols.size());
    for (std::uint32_t id = 0; id < out.size(); ++id) out[id] = scopes.nested_in(id);
    return out;
}

std::vector<std::uint32_t> enclosing_symbols(const SymbolIndex& index, const CallScopes& scopes) {
    std::vector<std::uint32_t> out(index.symbols.size());
    for (std::uint32_t id = 0; id < out.size(); ++id) {
        const std::uint32_t around = scopes.container(id);
        // A module container counts as no enclosing symbol.
        out[id] = around != kUnresolved && index.symbols[around].kind == IndexSymbolKind::Module ? kUnresolved : around;
    }
    return out;
}

std::vector<bool> cpp_scoped_symbols(const SymbolIndex& index, const CallScopes& scopes) {
    std::vector<bool> out(index.symbols.size());
    for (std::uint32_t id = 0; id < out.size(); ++id) out[id] = scopes.in_cpp_scope(id);
    return out;
}

}  // namespace tarvelline::index

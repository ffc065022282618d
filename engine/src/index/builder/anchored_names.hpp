#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "index/builder/call_tables.hpp"
#include "index/types.hpp"

// The symbols of each name split by an anchor, so that a call finds the first
// candidate of its name it may reach without trying every symbol of the name
// (a file of thousands of nested functions of one name stays linear).
namespace tarvelline::index {

// Per name, the symbols without an anchor (ascending), and those with one
// grouped by file and anchor. An anchor is a symbol of the same file whose
// lines a caller must be within to reach the symbol: the function whose body
// holds a nested function, or the type or function around a definition. The
// anchors of one file and name are ordered by first line (longest first), each
// linked to the nearest anchor holding it, so the anchors holding a caller are
// one chain from the last that begins before it. Read-only once built.
class AnchoredNames {
public:
    // The anchor of each symbol is `anchor_of[id]` (kUnresolved for none). A
    // symbol `closed[id]` (empty: none) is left out of the second unanchored
    // list (a C++ symbol of a namespace or class, which no C call reaches).
    AnchoredNames(const SymbolIndex& index, const NameGroups& names, std::span<const std::uint32_t> anchor_of,
                  const std::vector<bool>& closed);

    // The first of `candidates` (ascending symbols of name `name`) without an
    // anchor, not closed when `open_only`, that `accept` takes; kUnresolved
    // for none.
    template <class Accept>
    std::uint32_t first_unanchored(std::uint32_t name, std::span<const std::uint32_t> candidates, bool open_only,
                                   Accept&& accept) const {
        const std::vector<std::uint32_t>& ids = open_only ? open_ : unanchored_;
        const std::vector<std::uint32_t>& offsets = open_only ? open_offsets_ : unanchored_offsets_;
        return first_common(candidates, std::span<const std::uint32_t>(ids).subspan(offsets[name], offsets[name + 1] - offsets[name]),
                            accept);
    }

    // The first of `candidates` (ascending symbols of name `name` in file
    // `file`) whose anchor's lines hold `caller`'s, or with `or_within` lie
    // within them, that `accept` takes; kUnresolved for none. Nothing when
    // the file's anchors of the name overlap without nesting or nest too
    // deep: the caller must then try each candidate.
    template <class Accept>
    std::optional<std::uint32_t> first_anchored(std::uint32_t name, std::uint32_t file, const LineSpan& caller,
                                                bool or_within, std::span<const std::uint32_t> candidates,
                                                Accept&& accept) const {
        const auto runs_begin = runs_.begin() + run_offsets_[name];
        const auto runs_end = runs_.begin() + run_offsets_[name + 1];
        const auto run = std::lower_bound(runs_begin, runs_end, file, [](const Run& r, std::uint32_t f) { return r.file < f; });
        if (run == runs_end || run->file != file || candidates.empty()) return kUnresolved;
        if (!run->nests) return std::nullopt;
        std::uint32_t best = kUnresolved;
        const auto take = [&](const Anchor& anchor) {
            for (std::uint32_t m = anchor.members_begin; m < anchor.members_end && members_[m] < best; ++m) {
                const std::uint32_t id = members_[m];
                if (std::binary_search(candidates.begin(), candidates.end(), id) && accept(id)) {
                    best = id;
                    return;
                }
            }
        };
        const auto first = anchors_.begin() + run->anchors_begin;
        const auto last = anchors_.begin() + run->anchors_end;
        const auto starts_after = [](std::uint32_t line, const Anchor& a) { return line < a.start_line; };
        // Those holding the caller: the last to begin at or before it, and the anchors around that one.
        const auto after = std::upper_bound(first, last, caller.start_line, starts_after);
        std::size_t depth = 0;
        for (std::uint32_t at = after == first ? kUnresolved : static_cast<std::uint32_t>(after - anchors_.begin() - 1);
             at != kUnresolved; at = anchors_[at].parent) {
            if (++depth > kMaxDepth) return std::nullopt;
            if (anchors_[at].end_line >= caller.end_line) take(anchors_[at]);
        }
        if (or_within) {
            const auto begin = std::partition_point(first, last, [&](const Anchor& a) { return a.start_line < caller.start_line; });
            for (auto it = begin; it != last && it->start_line <= caller.end_line; ++it) {
                if (it->end_line <= caller.end_line) take(*it);
            }
        }
        return best;
    }

private:
    struct Anchor {
        std::uint32_t start_line;
        std::uint32_t end_line;
        std::uint32_t parent;  // the nearest anchor of the run holding this one, or kUnresolved
        std::uint32_t members_begin;
        std::uint32_t members_end;
    };
    struct Run {
        std::uint32_t file;
        std::uint32_t anchors_begin;
        std::uint32_t anchors_end;
        bool nests;  // whether any two anchors either nest or are apart
    };

    // How many anchors around a caller are looked at before it tries each candidate.
    static constexpr std::size_t kMaxDepth = 256;

    // The first element of both ascending lists that `accept` takes.
    template <class Accept>
    static std::uint32_t first_common(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                                      Accept& accept) {
        auto i = a.begin();
        auto j = b.begin();
        while (i != a.end() && j != b.end()) {
            if (*i == *j) {
                if (accept(*i)) return *i;
                ++i;
                ++j;
            } else if (*i < *j) {
                i = std::lower_bound(i, a.end(), *j);
            } else {
                j = std::lower_bound(j, b.end(), *i);
            }
        }
        return kUnresolved;
    }

    void add_run(const SymbolIndex& index, std::uint32_t file, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

    std::vector<std::uint32_t> unanchored_;
    std::vector<std::uint32_t> unanchored_offsets_;
    std::vector<std::uint32_t> open_;
    std::vector<std::uint32_t> open_offsets_;
    std::vector<Run> runs_;  // per name, by file
    std::vector<std::uint32_t> run_offsets_;
    std::vector<Anchor> anchors_;
    std::vector<std::uint32_t> members_;  // per anchor, ascending
};

// The anchors the call rules read: the body a nested function belongs to
// (CallScopes::nested_in), and the symbol around any other, unless a module;
// and the symbols closed to C callers (CallScopes::in_cpp_scope).
std::vector<std::uint32_t> nesting_bodies(const SymbolIndex& index, const CallScopes& scopes);
std::vector<std::uint32_t> enclosing_symbols(const SymbolIndex& index, const CallScopes& scopes);
std::vector<bool> cpp_scoped_symbols(const SymbolIndex& index, const CallScopes& scopes);

}  // namespace tarvelline::index

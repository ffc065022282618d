// AnchoredNames against a plain scan of every candidate: random files of
// same-named symbols whose anchors nest (or, in half the rounds, may overlap),
// random callers and candidate subsets. Whenever the table answers, it must
// answer as the scan does, and where a file's anchors nest it must answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/builder/anchored_names.hpp"

using namespace tarvelline::index;

namespace {

// A line range with both ends inclusive.
struct Span {
    std::uint32_t start;
    std::uint32_t end;
};

// Equal spans hold each other, since both tests use <=.
bool holds(const Span& outer, const Span& inner) { return outer.start <= inner.start && inner.end <= outer.end; }
bool crosses(const Span& a, const Span& b) {
    // apart needs strict <, so spans that share only one line, such as 1..5 and 5..9, overlap and
    // count as crossing.
    const bool apart = a.end < b.start || b.end < a.start;
    return !apart && !holds(a, b) && !holds(b, a);
}

// Spans of 1..60 lines; with `nesting`, none crosses another.
std::vector<Span> random_spans(std::mt19937& random, std::size_t count, bool nesting) {
    std::vector<Span> spans;
    while (spans.size() < count) {
        // The start line is 1 to 60, and the end adds 0 to 19. With nesting set, a span that
        // crosses one already kept is discarded and redrawn.
        const std::uint32_t start = 1 + random() % 60;
        const Span span{start, start + static_cast<std::uint32_t>(random() % 20)};
        if (nesting && std::any_of(spans.begin(), spans.end(), [&](const Span& s) { return crosses(s, span); })) continue;
        spans.push_back(span);
    }
    return spans;
}

// anchor_of[id] is the id of a symbol in the same file that anchors id, or kUnresolved. closed is
// a flag for each symbol.
struct Fixture {
    SymbolIndex index;
    std::vector<std::uint32_t> anchor_of;
    std::vector<bool> closed;
    std::vector<bool> file_nests;  // per file and name: whether its anchors of each name nest
};

// Builds 1 to 3 files, each with 1 to 40 symbols named a, b or c, so names repeat within a file.
// The symbols of file f fill ids symbols_start up to symbols_end.
Fixture random_fixture(std::mt19937& random, bool nesting) {
    static const char* const kNames[] = {"a", "b", "c"};
    Fixture out;
    const std::uint32_t files = 1 + random() % 3;
    for (std::uint32_t f = 0; f < files; ++f) {
        IndexFile file;
        file.id = f;
        file.path = std::to_string(f);
        file.symbols_start = static_cast<std::uint32_t>(out.index.symbols.size());
        const std::vector<Span> spans = random_spans(random, 1 + random() % 40, nesting);
        for (const Span& span : spans) {
            IndexSymbol symbol;
            symbol.id = static_cast<std::uint32_t>(out.index.symbols.size());
            symbol.name = kNames[random() % 3];
            symbol.file_id = f;
            symbol.span.start_line = span.start;
            symbol.span.end_line = span.end;
            out.index.symbols.push_back(symbol);
        }
        file.symbols_end = static_cast<std::uint32_t>(out.index.symbols.size());
        out.index.files.push_back(file);
    }
    for (const IndexSymbol& symbol : out.index.symbols) {
        const IndexFile& file = out.index.files[symbol.file_id];
        const std::uint32_t anchor = file.symbols_start + random() % (file.symbols_end - file.symbols_start);
        // About a third of symbols, and any symbol that drew itself as its anchor, stay
        // unanchored. About one in four is closed.
        out.anchor_of.push_back(random() % 3 == 0 || anchor == symbol.id ? kUnresolved : anchor);
        out.closed.push_back(random() % 4 == 0);
    }
    return out;
}

Span span_of(const SymbolIndex& index, std::uint32_t id) {
    return {index.symbols[id].span.start_line, index.symbols[id].span.end_line};
}

TEST(IndexAnchoredNames, AnswersAsAScanOfEveryCandidate) {
    std::mt19937 random(54);
    std::size_t answered = 0;
    std::size_t found = 0;
    for (int round = 0; round < 400; ++round) {
        // Even rounds keep spans nested. Odd rounds may let anchors cross, where the table is
        // allowed to decline with nullopt.
        const bool nesting = round % 2 == 0;
        const Fixture fixture = random_fixture(random, nesting);
        const SymbolIndex& index = fixture.index;
        const NameGroups names(index);
        const AnchoredNames table(index, names, fixture.anchor_of, fixture.closed);
        for (int query = 0; query < 30; ++query) {
            const std::uint32_t name = random() % names.size();
            const std::uint32_t file = random() % index.files.size();
            std::vector<std::uint32_t> candidates;
            // Candidates are the name's symbols in the chosen file, each kept with odds of 3 in 4,
            // in group order.
            for (const std::uint32_t id : names.group(name)) {
                if (index.symbols[id].file_id == file && random() % 4 != 0) candidates.push_back(id);
            }
            const std::uint32_t start = 1 + random() % 70;
            LineSpan caller;
            caller.start_line = start;
            caller.end_line = start + random() % 25;
            const Span from{caller.start_line, caller.end_line};
            const bool or_within = random() % 2 == 0;
            const bool open_only = random() % 2 == 0;
            const std::uint32_t skip = random() % 3;
            // With skip 1 or 2, ids whose id % 5 equals skip are rejected. Skip 0 accepts every
            // id.
            const auto accept = [&](std::uint32_t id) { return skip == 0 || id % 5 != skip; };

            // The reference scan finds the first accepted unanchored candidate, skipping closed
            // ones when open_only is set. It also finds the first accepted candidate whose anchor
            // span holds the caller or, with or_within, lies inside the caller.
            std::uint32_t unanchored = kUnresolved;
            std::uint32_t anchored = kUnresolved;
            for (const std::uint32_t id : candidates) {
                if (!accept(id)) continue;
                const std::uint32_t anchor = fixture.anchor_of[id];
                if (anchor == kUnresolved) {
                    if (unanchored == kUnresolved && (!open_only || !fixture.closed[id])) unanchored = id;
                } else if (anchored == kUnresolved && (holds(span_of(index, anchor), from) ||
                                                       (or_within && holds(from, span_of(index, anchor))))) {
                    anchored = id;
                }
            }
            // Every pair of anchored symbols of this name in this file is checked, not only the
            // candidates. The table must answer only when no two of their anchor spans cross.
            bool anchors_nest = true;
            for (const std::uint32_t a : names.group(name)) {
                for (const std::uint32_t b : names.group(name)) {
                    if (index.symbols[a].file_id != file || index.symbols[b].file_id != file) continue;
                    if (fixture.anchor_of[a] == kUnresolved || fixture.anchor_of[b] == kUnresolved) continue;
                    if (crosses(span_of(index, fixture.anchor_of[a]), span_of(index, fixture.anchor_of[b]))) {
                        anchors_nest = false;
                    }
                }
            }
            // first_unanchored must always agree with the scan. Any answer from first_anchored,
            // including kUnresolved for no match, must agree too.
            EXPECT_EQ(table.first_unanchored(name, candidates, open_only, accept), unanchored) << "round " << round;
            const std::optional<std::uint32_t> got =
                table.first_anchored(name, file, caller, or_within, candidates, accept);
            if (anchors_nest) {
                EXPECT_TRUE(got.has_value()) << "round " << round;
            }
            if (got) {
                EXPECT_EQ(*got, anchored) << "round " << round << " query " << query;
                ++answered;
                if (*got != kUnresolved) ++found;
            }
        }
    }
    // The rounds reach both answers.
    EXPECT_GT(answered, 5000u);
    EXPECT_GT(found, 1000u);
}

}  // namespace

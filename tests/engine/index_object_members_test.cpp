// An object's functions split by where the object is defined, and the query
// for those whose object's scope nests a caller's lines, checked against
// trying each: scopes that share lines, that overlap without nesting (a line
// holds the end of one function and the start of the next), equal spans, and
// the reversed spans only a damaged cache could give.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "index/builder/object_members.hpp"

using namespace tarvelline;
using namespace tarvelline::index;

namespace {

// Symbol k gets id k and the file file_of_symbol[k], and the index is passed to ObjectMembers
// along with the ids and scopes.
SymbolIndex index_of_files(const std::vector<std::uint32_t>& file_of_symbol) {
    SymbolIndex index;
    for (std::uint32_t id = 0; id < file_of_symbol.size(); ++id) {
        IndexSymbol symbol;
        symbol.id = id;
        symbol.file_id = file_of_symbol[id];
        index.symbols.push_back(symbol);
    }
    return index;
}

// The arguments are the start line, the end line and the local flag, in the order the nesting
// check reads them.
model::ObjectScope scope(std::uint32_t start, std::uint32_t end, bool local) { return {start, end, local}; }

TEST(IndexObjectMembers, SplitsFunctionsByWhereTheirObjectIsDefined) {
    // Ids 0 to 6 lie in files 0, 0, 0, 1, 1, 2, 2.
    const SymbolIndex index = index_of_files({0, 0, 0, 1, 1, 2, 2});
    const std::vector<std::uint32_t> ids{0, 1, 2, 3, 4, 5, 6};
    // Scopes pair with ids by position. Of the non-local scopes, id 0 with span 0..0 lands in top
    // and id 2 with span 4..5 in inner. Of the local scopes, only id 5, also 0..0, is in
    // local_top.
    const std::vector<model::ObjectScope> scopes{scope(0, 0, false), scope(3, 9, true),  scope(4, 5, false),
                                                 scope(2, 8, true),  scope(2, 8, true),  scope(0, 0, true),
                                                 scope(7, 7, true)};
    const ObjectMembers members(index, ids, scopes);
    using Ids = std::vector<std::uint32_t>;
    EXPECT_EQ(Ids(members.all().begin(), members.all().end()), ids);
    EXPECT_EQ(Ids(members.top().begin(), members.top().end()), (Ids{0}));
    EXPECT_EQ(Ids(members.inner().begin(), members.inner().end()), (Ids{2}));
    EXPECT_EQ(Ids(members.local().begin(), members.local().end()), (Ids{1, 3, 4, 5, 6}));
    EXPECT_EQ(Ids(members.local_top().begin(), members.local_top().end()), (Ids{5}));
    ASSERT_EQ(members.local_files().size(), 3u);
    // Each run is {file, begin, end}, with positions into local(), which holds 1, 3, 4, 5, 6. File
    // 0 covers position 0, file 1 covers ids 3 and 4 at positions 1..3, and file 2 covers ids 5
    // and 6 at 3..5.
    const ObjectMembers::FileRun expected[] = {{0, 0, 1}, {1, 1, 3}, {2, 3, 5}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(members.local_files()[k].file, expected[k].file);
        EXPECT_EQ(members.local_files()[k].begin, expected[k].begin);
        EXPECT_EQ(members.local_files()[k].end, expected[k].end);
    }
}

TEST(IndexObjectMembers, NestingMatchesTryingEachScope) {
    // The fixed seed makes every round reproducible, so a failing round and query can be rerun.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t files = 1 + random() % 3;
        const std::uint32_t lines = 1 + random() % 12;  // few lines: many scopes share them
        const std::size_t count = random() % 60;
        std::vector<std::uint32_t> file_of;
        for (std::size_t k = 0; k < count; ++k) file_of.push_back(static_cast<std::uint32_t>(random() % files));
        std::sort(file_of.begin(), file_of.end());  // ids ascend with files
        const SymbolIndex index = index_of_files(file_of);
        std::vector<std::uint32_t> ids;
        std::vector<model::ObjectScope> scopes;
        for (std::uint32_t id = 0; id < count; ++id) {
            ids.push_back(id);
            // Scope starts can be 0 while query starts begin at 1, so some scopes begin before any
            // query.
            const std::uint32_t start = random() % (lines + 1);
            std::uint32_t end = start + random() % 4;
            // About one scope in sixteen is reversed, ending one line before its start, or at 0
            // when it starts at 0.
            if (random() % 16 == 0) end = start > 0 ? start - 1 : 0;  // reversed
            scopes.push_back(scope(start, end, random() % 4 != 0));
        }
        const ObjectMembers members(index, ids, scopes);
        std::vector<std::uint32_t> found;
        for (int query = 0; query < 20; ++query) {
            const std::uint32_t file = random() % files;
            LineSpan span;
            span.start_line = 1 + random() % lines;
            span.end_line = span.start_line + random() % 3;
            // found is reused across queries and compared whole, so nesting must replace its
            // contents rather than append to them.
            members.nesting(file, span, found);
            std::vector<std::uint32_t> expected;
            for (std::uint32_t id = 0; id < count; ++id) {
                const model::ObjectScope& s = scopes[id];
                // Only local scopes in the queried file count, and non-local scopes are never
                // expected.
                if (!s.local || file_of[id] != file) continue;
                // A reversed scope can never enclose a query span, but a span can still enclose
                // one. Scope 5..4 matches the query 3..6, because 3 <= 5 and 4 <= 6.
                const bool inside = s.start_line <= span.start_line && span.end_line <= s.end_line;
                const bool around = span.start_line <= s.start_line && s.end_line <= span.end_line;
                // The expected ids are built in ascending order, so nesting must return them
                // sorted.
                if (inside || around) expected.push_back(id);
            }
            ASSERT_EQ(found, expected) << "round " << round << ", query " << query;
        }
    }
}

}  // namespace

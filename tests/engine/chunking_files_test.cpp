// Fixed, File, Module and Semantic: whole files grouped by their counts.
#include <gtest/gtest.h>

#include <limits>

#include "chunking/chunk_builders.hpp"
#include "chunking/chunk_repository.hpp"
#include "chunking_support.hpp"

namespace {

using namespace chunking_test;
using chunking::ChunkStrategy;

// Runs the whole repository chunker and keeps only each chunk's paths and token sum; config() puts
// the budget in both fixed_size and max_tokens, so every strategy sees the same number whichever
// field it reads. The expected shapes list relative paths such as "a", so chunk entries carry
// relative_path rather than the "/repo/" path.
std::vector<Shape> run(ChunkStrategy strategy, std::uint32_t budget, const std::vector<RepoFile>& files,
                       std::uint32_t overlap = 0) {
    return shapes(chunking::chunk_repository(config(strategy, budget, overlap), files));
}

// The focus label follows from the chunk's files. A single file, or files agreeing on the leading
// name, gives "<name> module", so src/a.c with srcx/b.c still gives "src module". One language
// shared by files in different or root directories gives "<language> files". Anything else gives
// "Mixed content", in either order of the files.
TEST(ChunkFocus, Table) {
    struct Case {
        std::vector<RepoFile> files;
        const char* focus;
    };
    const Case cases[] = {
        {{file("src/main.rs", 1)}, "src module"},
        {{file("Makefile", 1)}, "Makefile module"},
        {{file("src/a.c", 1), file("srcx/b.c", 1)}, "src module"},  // a plain byte prefix
        {{file("src/A.java", 1, "", "java"), file("test/B.java", 1, "", "java")}, "java files"},
        {{file("A.java", 1, "", "java"), file("B.java", 1, "", "java")}, "java files"},
        {{file("src/A.java", 1, "", "java"), file("docs/LICENSE", 1)}, "Mixed content"},
        {{file("docs/LICENSE", 1), file("src/A.java", 1, "", "java")}, "Mixed content"},
        {{file("a/x", 1), file("b/y", 1)}, "Mixed content"},
    };
    // Each case borrows pointers into its own files vector, which the cases array keeps alive
    // through the call.
    for (const Case& c : cases) {
        std::vector<const RepoFile*> refs;
        for (const RepoFile& f : c.files) refs.push_back(&f);
        EXPECT_EQ(chunking::chunk_focus(refs), c.focus) << c.files.front().relative_path;
    }
    // An empty list has a label of its own rather than Mixed content.
    EXPECT_EQ(chunking::chunk_focus({}), "Empty");
}

// make_chunk_from_files takes the index and the token sum from its caller. total stays 0 here; the
// chunker fills it in afterwards, and ChunkFile below sees total 3.
TEST(ChunkBuilder, RefersToTextsAndStoresTheGivenSum) {
    std::vector<RepoFile> files = {file("a/x.py", 7, "print(1)\n"), file("a/y.py", 5, std::nullopt)};
    std::vector<const RepoFile*> refs = {&files[0], &files[1]};
    // The chunk's contents point into files, so files must outlive c for the view checks below to
    // read valid memory.
    const chunking::Chunk c = chunking::make_chunk_from_files(tarvelline::model::TokenModel::Claude, 4, refs, 99);
    EXPECT_EQ(c.index, 4u);
    EXPECT_EQ(c.total, 0u);
    EXPECT_EQ(c.tokens, 99u);  // the strategy's sum, not a recount
    ASSERT_EQ(c.files.size(), 2u);
    EXPECT_EQ(c.files[0].content.view().data(), files[0].content->data());  // a view, no copy
    EXPECT_FALSE(c.files[0].content.is_owned());
    EXPECT_EQ(c.files[1].content.view(), "");  // unreadable: kept, empty
    // The unreadable file keeps its own count of 5 on its entry, while the chunk's sum is the 99
    // passed in.
    EXPECT_EQ(c.files[1].tokens, 5u);
}

// Each model reads its own field of the count record. Three distinct values show that Gpt4oMini
// maps to o200k, Gpt35Turbo to cl100k and CodeLlama to llama.
TEST(ChunkBuilder, ReadsTheModelsOwnCount) {
    RepoFile f = file("x", 0);
    f.token_count.o200k = 1;
    f.token_count.cl100k = 2;
    f.token_count.llama = 3;
    using M = tarvelline::model::TokenModel;
    EXPECT_EQ(chunking::model_token_count(f, M::Gpt4oMini), 1u);
    EXPECT_EQ(chunking::model_token_count(f, M::Gpt35Turbo), 2u);
    EXPECT_EQ(chunking::model_token_count(f, M::CodeLlama), 3u);
}

// Fixed walks files in input order and closes a chunk when adding the next file would pass the
// budget. a 60 + b 50 = 110 closes after a, b + c = 90 fits, and d at 200 opens a chunk of its own
// that is kept whole over the budget.
TEST(ChunkFixed, PacksInInputOrder) {
    EXPECT_EQ(run(ChunkStrategy::Fixed, 100, {file("a", 60), file("b", 50), file("c", 40), file("d", 200)}),
              (std::vector<Shape>{{{"a"}, 60}, {{"b", "c"}, 90}, {{"d"}, 200}}));
    // A sum equal to the budget still fits: 50 + 50 = 100 makes one chunk.
    EXPECT_EQ(run(ChunkStrategy::Fixed, 100, {file("a", 50), file("b", 50)}), (std::vector<Shape>{{{"a", "b"}, 100}}));
    // A full chunk still takes a file counted 0, and closes at the next one that is not.
    EXPECT_EQ(run(ChunkStrategy::Fixed, 100, {file("a", 100), file("b", 0), file("c", 1)}),
              (std::vector<Shape>{{{"a", "b"}, 100}, {{"c"}, 1}}));
}

// File keeps input order, not path order, and ignores the budget. Indexes count from 0 and every
// chunk's total is the number of chunks.
TEST(ChunkFile, OneChunkPerFileWhateverItsSize) {
    const std::vector<RepoFile> files = {file("z", 5000), file("a", 1), file("m/n", 2)};
    const auto chunks = chunking::chunk_repository(config(ChunkStrategy::File, 100), files);
    ASSERT_EQ(chunks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].index, i);
        EXPECT_EQ(chunks[i].total, 3u);
    }
    EXPECT_EQ(shapes(chunks), (std::vector<Shape>{{{"z"}, 5000}, {{"a"}, 1}, {{"m/n"}, 2}}));
    // A per-file chunk takes its focus from its path, as in ChunkFocus: m/n gives "m module".
    EXPECT_EQ(chunks[2].focus, "m module");
}

// Module groups by the first path component, and each root file forms its own group. Groups and
// the files inside them go in byte order, so "README.md" comes first (uppercase R is a smaller
// byte than s). The src group reads a.rs, b/c.rs, z.rs with sum 1 + 3 + 5 = 9.
TEST(ChunkModule, GroupsByTopDirectoryInByteOrder) {
    const std::vector<RepoFile> files = {file("src/z.rs", 1), file("setup.py", 2), file("src/b/c.rs", 3),
                                         file("README.md", 4), file("src/a.rs", 5)};
    const auto chunks = chunking::chunk_repository(config(ChunkStrategy::Module, 1000), files);
    EXPECT_EQ(shapes(chunks), (std::vector<Shape>{{{"README.md"}, 4},
                                                  {{"setup.py"}, 2},
                                                  {{"src/a.rs", "src/b/c.rs", "src/z.rs"}, 9}}));
    EXPECT_EQ(chunks[2].focus, "src module");
}

// A group that fits the budget stays whole, even at exactly 100 (30 + 70). One above it is split
// in path order like Fixed: m/a 30 + m/b 30 = 60, and adding m/c would make 110. Chunks never span
// groups: big/b (10) does not share a chunk with c (1) though both would fit.
TEST(ChunkModule, SplitsOnlyAGroupAboveTheBudget) {
    EXPECT_EQ(run(ChunkStrategy::Module, 100, {file("m/c", 50), file("m/a", 30), file("m/b", 30)}),
              (std::vector<Shape>{{{"m/a", "m/b"}, 60}, {{"m/c"}, 50}}));
    EXPECT_EQ(run(ChunkStrategy::Module, 100, {file("m/a", 30), file("m/b", 70)}),
              (std::vector<Shape>{{{"m/a", "m/b"}, 100}}));
    EXPECT_EQ(run(ChunkStrategy::Module, 100, {file("big/a", 500), file("big/b", 10), file("c", 1)}),
              (std::vector<Shape>{{{"big/a"}, 500}, {{"big/b"}, 10}, {{"c"}, 1}}));
}

// Semantic reads files in byte order of path. It closes a chunk when the next file would pass the
// budget, or when the directory changes and the chunk already holds more than half the budget. At
// 100, 60 closes and 50 stays; at 101, 51 closes and 50 stays.
TEST(ChunkSemantic, Table) {
    struct Case {
        const char* what;
        std::uint32_t budget, overlap;
        std::vector<RepoFile> files;
        std::vector<Shape> expected;
    };
    // When a chunk closes, its last file starts the next chunk only if its count is below
    // overlap_tokens. a/y at 15 is carried with overlap 20, making the next chunk 15 + 40 = 55,
    // but not with overlap 15. Since '.' (0x2E) sorts before '/' (0x2F), src.rs precedes src/a.rs,
    // and uppercase B.txt precedes a.txt.
    const Case cases[] = {
        {"budget closes", 100, 0, {file("a/x", 40), file("a/y", 40), file("b/z", 30)},
         {{{"a/x", "a/y"}, 80}, {{"b/z"}, 30}}},
        {"directory change past half", 100, 0, {file("a/x", 60), file("b/y", 10)}, {{{"a/x"}, 60}, {{"b/y"}, 10}}},
        {"directory change at half", 100, 0, {file("a/x", 50), file("b/y", 10)}, {{{"a/x", "b/y"}, 60}}},
        {"carried below overlap", 100, 20, {file("a/x", 60), file("a/y", 15), file("a/z", 40)},
         {{{"a/x", "a/y"}, 75}, {{"a/y", "a/z"}, 55}}},
        {"not carried at overlap", 100, 15, {file("a/x", 60), file("a/y", 15), file("a/z", 40)},
         {{{"a/x", "a/y"}, 75}, {{"a/z"}, 40}}},
        {"one large file", 100, 0, {file("big", 5000)}, {{{"big"}, 5000}}},
        {"odd half, 51 closes", 101, 0, {file("a/x", 51), file("b/y", 1)}, {{{"a/x"}, 51}, {{"b/y"}, 1}}},
        {"odd half, 50 stays", 101, 0, {file("a/x", 50), file("b/y", 1)}, {{{"a/x", "b/y"}, 51}}},
        {"byte order of paths", 1000, 0, {file("src/a.rs", 1), file("src.rs", 1), file("a.txt", 1), file("B.txt", 1)},
         {{{"B.txt", "a.txt", "src.rs", "src/a.rs"}, 4}}},
        {"root files are directories of their own", 100, 0, {file("a", 51), file("b", 1)}, {{{"a"}, 51}, {{"b"}, 1}}},
    };
    // The case name labels any failing comparison.
    for (const Case& c : cases) {
        EXPECT_EQ(run(ChunkStrategy::Semantic, c.budget, c.files, c.overlap), c.expected) << c.what;
    }
}

// Overlap changes no other file-level strategy. Fixed, File, Module and Dependency give the same
// shapes with overlap 0 and 50, although a/y (15) is below 50 and would be carried under Semantic.
TEST(ChunkSemantic, OverlapMattersToNoOtherFileStrategy) {
    const std::vector<RepoFile> files = {file("a/x", 60), file("a/y", 15), file("a/z", 40), file("b/w", 90)};
    for (ChunkStrategy s :
         {ChunkStrategy::Fixed, ChunkStrategy::File, ChunkStrategy::Module, ChunkStrategy::Dependency}) {
        EXPECT_EQ(run(s, 100, files, 0), run(s, 100, files, 50)) << static_cast<int>(s);
    }
}

// In the Semantic case the first chunk holds only a/x, because 10 + kMax passes a budget of kMax.
// In the Fixed case kMax - 1 + 2 would wrap to 0, and a clamped sum would equal kMax, both within
// the budget. The split therefore shows that the fit check compares the unclamped sum.
TEST(ChunkSums, SaturateInsteadOfWrapping) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    // A carried file and one at the largest count: the sum stops at the largest count.
    EXPECT_EQ(run(ChunkStrategy::Semantic, kMax, {file("a/x", 10), file("a/y", kMax)}, 20),
              (std::vector<Shape>{{{"a/x"}, 10}, {{"a/x", "a/y"}, kMax}}));
    // Two files whose true sum passes the largest count do not fit a budget of that count.
    EXPECT_EQ(run(ChunkStrategy::Fixed, kMax, {file("a", kMax - 1), file("b", 2)}),
              (std::vector<Shape>{{{"a"}, kMax - 1}, {{"b"}, 2}}));
}

// Every strategy, Symbol included, returns no chunks for no files rather than one empty chunk.
TEST(ChunkRepository, NoFilesNoChunksForEveryStrategy) {
    for (ChunkStrategy s : {ChunkStrategy::Fixed, ChunkStrategy::File, ChunkStrategy::Module, ChunkStrategy::Symbol,
                            ChunkStrategy::Semantic, ChunkStrategy::Dependency}) {
        EXPECT_TRUE(chunking::chunk_repository(config(s, 100), {}).empty()) << static_cast<int>(s);
    }
}

}  // namespace

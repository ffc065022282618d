/*
 * Checks that building a symbol index over a temporary repository yields the expected file
 * records, symbols and dependency graph. Each test writes sources into a TempDir and builds
 * through `build`, which turns a failed result into an exception. It then looks up ids by path and
 * name and counts pairs in the DepGraph edge lists. `expect_mirrors` holds every reverse list to
 * its forward list, and two tests pin the thread count with a `tbb::task_arena`.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "index/builder/core.hpp"
#include "index/lookups.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::TempDir;

namespace {

BuiltIndex build(const std::string& root, IndexBuildOptions options = {}) {
    auto result = build_symbol_index(root, options);
    // A failed build throws with its own message, so the test stops with the reason instead of
    // reading a value that is not there.
    if (!result) throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

std::vector<std::string> paths_of(const SymbolIndex& index) {
    std::vector<std::string> paths;
    for (const IndexFile& f : index.files) paths.push_back(f.path);
    // Sorted so that comparisons do not depend on the order in which the builder stored the files.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The id of the symbol `name` of kind `kind` in file `path`.
std::uint32_t symbol_id(const SymbolIndex& index, std::string_view path, std::string_view name,
                        IndexSymbolKind kind = IndexSymbolKind::Function) {
    // Both misses throw rather than return a sentinel, so a wrong path or name fails the test at
    // once. The default kind is Function, so methods and classes must be asked for by kind.
    const auto file = file_id_by_path(index, path);
    if (!file) throw std::runtime_error("no file " + std::string(path));
    for (const IndexSymbol& s : symbols_of_file(index, *file)) {
        // Returns the first match in the file's symbol order, so two symbols with one name and
        // kind in a file are not told apart.
        if (s.name == name && s.kind == kind) return s.id;
    }
    throw std::runtime_error("no symbol " + std::string(name) + " in " + std::string(path));
}

std::size_t count_pair(const EdgeList& edges, std::uint32_t a, std::uint32_t b) {
    // Counts rather than tests presence, so a duplicated edge shows up as 2 and a test can require
    // exactly one edge per pair.
    return static_cast<std::size_t>(std::count(edges.begin(), edges.end(), Edge{a, b}));
}

void expect_mirrors(const DepGraph& g) {
    const auto mirrored = [](const EdgeList& forward, const EdgeList& back) {
        if (forward.size() != back.size()) return false;
        for (std::size_t i = 0; i < forward.size(); ++i) {
            // Compares position by position, so the reverse list must hold the swapped pairs in
            // the same order as the forward list, not merely the same set.
            if (forward[i].first != back[i].second || forward[i].second != back[i].first) return false;
        }
        return true;
    };
    EXPECT_TRUE(mirrored(g.file_imports, g.file_imported_by));
    EXPECT_TRUE(mirrored(g.symbol_calls, g.symbol_called_by));
    EXPECT_TRUE(mirrored(g.symbol_references, g.symbol_referenced_by));
}

TEST(IndexBuild, CallResolutionPrefersOwnFileThenImportsThenLowestId) {
    TempDir repo;
    // `bar` calls `foo`, which exists both here and in elsewhere.py; only the own file's `foo` may
    // be the target.
    repo.write("own.py", "def foo():\n    return 1\n\ndef bar():\n    return foo()\n");
    repo.write("elsewhere.py", "def foo():\n    return 2\n");
    // `shared` exists in lib_a and lib_b; importing lib_b makes lib_b's `shared` the target.
    repo.write("imp.py", "import lib_b\n\ndef user():\n    return shared()\n");
    repo.write("lib_a.py", "def shared():\n    return 1\n");
    repo.write("lib_b.py", "def shared():\n    return 2\n");
    // free.py imports nothing, so its call falls back to whichever `shared` has the lower symbol
    // id.
    repo.write("free.py", "def loner():\n    return shared()\n");
    repo.write("rec.py", "import elsewhere\n\ndef foo():\n    return foo()\n");
    const BuiltIndex b = build(repo.str());
    const SymbolIndex& ix = b.index;
    const DepGraph& g = b.graph;
    expect_mirrors(g);

    const auto bar = symbol_id(ix, "own.py", "bar");
    EXPECT_EQ(count_pair(g.symbol_calls, bar, symbol_id(ix, "own.py", "foo")), 1u);
    EXPECT_EQ(count_pair(g.symbol_calls, bar, symbol_id(ix, "elsewhere.py", "foo")), 0u);

    const auto user = symbol_id(ix, "imp.py", "user");
    EXPECT_EQ(count_pair(g.symbol_calls, user, symbol_id(ix, "lib_b.py", "shared")), 1u);
    const auto imp_file = *file_id_by_path(ix, "imp.py");
    EXPECT_EQ(count_pair(g.file_imports, imp_file, *file_id_by_path(ix, "lib_b.py")), 1u);

    const auto loner = symbol_id(ix, "free.py", "loner");
    const auto lowest = std::min(symbol_id(ix, "lib_a.py", "shared"), symbol_id(ix, "lib_b.py", "shared"));
    EXPECT_EQ(count_pair(g.symbol_calls, loner, lowest), 1u);

    // A recursive call is no edge, even with another foo in an imported file.
    const auto rec = symbol_id(ix, "rec.py", "foo");
    // No call edge at all may leave rec.py's `foo`, whose only call names itself.
    for (const auto& [from, to] : g.symbol_calls) EXPECT_NE(from, rec);
}

TEST(IndexBuild, ReferenceEdgesOncePerPairFromTheInnermostSymbol) {
    TempDir repo;
    repo.write("m.py",
               "def compute(x):\n"
               "    return x\n"
               "\n"
               "class C:\n"
               "    limit = compute(1)\n"
               "    def method(self):\n"
               "        # compute()\n"
               "        return compute(compute(2))\n"
               "    def compute(self):\n"
               "        return 3\n"
               "\n"
               "top = compute(4)\n");
    const BuiltIndex b = build(repo.str());
    const SymbolIndex& ix = b.index;
    const DepGraph& g = b.graph;
    expect_mirrors(g);
    // Function kind selects the module-level `compute`; `C.compute` is indexed as a Method.
    const auto compute = symbol_id(ix, "m.py", "compute");
    const auto method = symbol_id(ix, "m.py", "method", IndexSymbolKind::Method);
    const auto cls = symbol_id(ix, "m.py", "C", IndexSymbolKind::Class);
    // `method` names `compute` twice on one line and once in a comment, yet only one edge is
    // allowed.
    EXPECT_EQ(count_pair(g.symbol_references, method, compute), 1u);
    // `limit = compute(1)` sits in the class body, so the class is the innermost symbol and the
    // source of the edge.
    EXPECT_EQ(count_pair(g.symbol_references, cls, compute), 1u);
    // The line that starts the second compute does not refer to the first one.
    for (const IndexSymbol& s : ix.symbols) {
        if (s.name == "compute" && s.id != compute) {
            EXPECT_EQ(count_pair(g.symbol_references, s.id, compute), 0u);
        }
    }
    for (const auto& [from, to] : g.symbol_references) EXPECT_NE(from, to);
    // Exactly two edges: the module-level `top = compute(4)` line, the comment and the repeated
    // call add none.
    EXPECT_EQ(g.symbol_references.size(), 2u);
}

// One worker reads file after file: a name resolved in one file must not
// carry its target into the next, where the same name means that file's own
// symbol, or nothing of the file, or a symbol of a file it imports.
TEST(IndexBuild, ReferenceTargetsAreResolvedAfreshInEachFile) {
    TempDir repo;
    for (const char* name : {"a", "b", "c"}) {
        // Three identical files, each with its own `helper` and a `user` that names it.
        repo.write(std::string(name) + ".py",
                   "def helper():\n    return 1\n\n"
                   "def user():\n    value = helper\n    return value\n");
    }
    // d.py defines no `helper` and takes it from c.py through `from ... import`.
    repo.write("d.py", "from c import helper\n\ndef other():\n    return helper\n");
    const BuiltIndex b = [&] {
        // One thread makes a single worker read every file in turn, which is where a target left
        // over from an earlier file would surface.
        tbb::task_arena one(1);
        return one.execute([&] { return build(repo.str()); });
    }();
    const SymbolIndex& ix = b.index;
    for (const char* path : {"a.py", "b.py", "c.py"}) {
        EXPECT_EQ(count_pair(b.graph.symbol_references, symbol_id(ix, path, "user"), symbol_id(ix, path, "helper")),
                  1u)
            << path;
    }
    EXPECT_EQ(count_pair(b.graph.symbol_references, symbol_id(ix, "d.py", "other"), symbol_id(ix, "c.py", "helper")),
              1u);
    // Four edges: one per a, b and c to its own `helper`, and one from d to c's `helper`.
    EXPECT_EQ(b.graph.symbol_references.size(), 4u);
}

TEST(IndexBuild, ParentIsTheContainerOfTheSameFile) {
    TempDir repo;
    const std::string java = "class Shape {\n  int area() { return 1; }\n}\n";
    repo.write("a/Shape.java", java);
    // Same content and class name under two folders; each `area` must take its parent from its own
    // file.
    repo.write("b/Shape.java", java);
    const BuiltIndex b = build(repo.str());
    for (const char* path : {"a/Shape.java", "b/Shape.java"}) {
        const auto area = symbol_id(b.index, path, "area", IndexSymbolKind::Method);
        EXPECT_EQ(b.index.symbols[area].parent, symbol_id(b.index, path, "Shape", IndexSymbolKind::Class)) << path;
    }
}

TEST(IndexBuild, WalkFiltersSizesAndEncodings) {
    TempDir repo;
    repo.write("src/keep.py", "x = 1\n");
    repo.write("src/vendor/deep/skip.py", "x = 1\n");
    repo.write("vendor/skip.py", "x = 1\n");
    // Exclusion matches whole path components at any depth (src/vendor/deep, vendor), not file
    // stems.
    repo.write("src/vendor.py", "x = 1\n");  // a file named like an excluded directory stays
    // Files under dot-directories (.github, .venv, .tarvelline) are left out, while the dot-file
    // .eslintrc.js is kept.
    repo.write(".github/skip.js", "x\n");
    repo.write(".venv/skip.py", "x\n");
    repo.write(".eslintrc.js", "module.exports = {}\n");
    repo.write(".tarvelline/skip.py", "x\n");
    // Makefile, .bashrc and notes.txt do not appear in the expected list.
    repo.write("Makefile", "all:\n");
    repo.write(".bashrc", "x\n");
    // The extension matches without regard to case.
    repo.write("upper.PY", "x = 1\n");
    repo.write("comp.jsx", "const a = <b/>;\n");
    // With `max_file_size = 100`, a 100-byte file stays and a 101-byte file is dropped, so the
    // limit is inclusive.
    repo.write("exact.py", std::string(100, 'a'));
    repo.write("over.py", std::string(101, 'a'));
    // The byte after the quote is not valid UTF-8, and the file is left out.
    repo.write("latin1.py", "s = '\xE9'\n");
    repo.write("notes.txt", "text\n");
    repo.write("ignored/skip.py", "x\n");
    // The .ignore file lists ignored/, and ignored/skip.py is absent from the result.
    repo.write(".ignore", "ignored/\n");
    IndexBuildOptions options;
    options.exclude = {"vendor", "src/gen"};
    options.max_file_size = 100;
    const BuiltIndex b = build(repo.str(), options);
    const std::vector<std::string> expected = {".eslintrc.js", "comp.jsx", "exact.py", "src/keep.py", "src/vendor.py",
                                               "upper.PY"};
    EXPECT_EQ(paths_of(b.index), expected);
    EXPECT_EQ(b.index.files[*file_id_by_path(b.index, "comp.jsx")].language, IndexLanguage::TypeScript);
    EXPECT_EQ(b.index.files[*file_id_by_path(b.index, "upper.PY")].language, IndexLanguage::Python);
}

TEST(IndexBuild, RootsThroughLinksAndLinksLeavingTheRoot) {
    TempDir outside;
    outside.write("secret.py", "def secret():\n    return 1\n");
    TempDir repo;
    repo.write("real/a.py", "def alpha():\n    return beta()\n");
    repo.write("real/b.py", "def beta():\n    return 1\n");
    // A link to a file outside the repository is not indexed.
    std::filesystem::create_symlink(outside.path() / "secret.py", repo.path() / "real/leak.py");
    // A link to a file inside the repository is indexed under its own name, alias.py.
    std::filesystem::create_symlink(repo.path() / "real/b.py", repo.path() / "real/alias.py");
    std::filesystem::create_symlink(repo.path() / "real", repo.path() / "via");
    // The root is given once through a directory link and once with a trailing slash; both must
    // give the same relative paths.
    for (const std::string& root : {repo.str() + "/via", repo.str() + "/real/"}) {
        const BuiltIndex b = build(root);
        EXPECT_EQ(paths_of(b.index), (std::vector<std::string>{"a.py", "alias.py", "b.py"})) << root;
        // One call edge, alpha to beta, although beta is defined in both b.py and alias.py.
        EXPECT_EQ(b.graph.symbol_calls.size(), 1u) << root;
        EXPECT_EQ(b.graph.symbol_references.size(), 1u) << root;  // the file was read again through the link
    }
}

TEST(IndexBuild, FileRecordsAndEmptyRepository) {
    TempDir repo;
    repo.write("two.py", "a\nb");
    repo.write("three.py", "a\nb\n\n");
    repo.write("empty.py", "");
    repo.write("nl.py", "\n");
    repo.write("ten.py", "0123456789");
    const BuiltIndex b = build(repo.str(), {});
    const auto file = [&](const char* p) { return b.index.files[*file_id_by_path(b.index, p)]; };
    // A last line without a newline still counts, so "a\nb" is 2 lines.
    EXPECT_EQ(file("two.py").lines, 2u);
    // "a\nb\n\n" holds two newline-ended lines plus an empty one, so 3; a final newline adds no
    // line.
    EXPECT_EQ(file("three.py").lines, 3u);
    EXPECT_EQ(file("empty.py").lines, 0u);
    EXPECT_EQ(file("nl.py").lines, 1u);
    // Fixes the token count of a 10-character file at 2.
    EXPECT_EQ(file("ten.py").tokens, 2u);
    // BLAKE3 of the empty input.
    const ContentHash empty_digest = {0xaf, 0x13, 0x49, 0xb9, 0xf5, 0xf9, 0xa1, 0xa6, 0xa0, 0x40, 0x4d,
                                      0xea, 0x36, 0xdc, 0xc9, 0x49, 0x9b, 0xcb, 0x25, 0xc9, 0xad, 0xc1,
                                      0x12, 0xb7, 0xcc, 0x9a, 0x93, 0xca, 0xe4, 0x1f, 0x32, 0x62};
    EXPECT_EQ(file("empty.py").content_hash, empty_digest);
    // PageRank holds one value per indexed file.
    EXPECT_EQ(b.graph.file_pagerank.size(), b.index.files.size());

    TempDir bare;
    bare.write("README.md", "# x\n");
    // Only README.md is present and no file is indexed, so the graph must equal a default
    // DepGraph. The name still comes from the folder despite the trailing slash.
    const BuiltIndex none = build(bare.str() + "/");
    EXPECT_TRUE(none.index.files.empty());
    EXPECT_TRUE(none.index.symbols.empty());
    EXPECT_EQ(none.graph, DepGraph{});
    EXPECT_EQ(none.index.repo_name, bare.path().filename().string());
    EXPECT_EQ(none.index.version, 1u);
}

TEST(IndexBuild, MissingRootAndRepositoryNames) {
    const auto missing = build_symbol_index("/does/not/exist", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "Repository not found: /does/not/exist");
    // The string is 6 bytes long because of the NUL inside it, and a root holding a NUL must fail.
    EXPECT_FALSE(build_symbol_index(std::string("/tmp\0x", 6), {}).ok());
    const std::pair<const char*, const char*> names[] = {
        {"/some/path", "path"}, {"/some/path/", "path"}, {"/some/path/.", "path"}, {"rel/./x//", "x"},
        {"/", "unknown"},       {".", "unknown"},        {"./", "unknown"},       {"/a/..", "unknown"},
        {"/a/\xFF", "unknown"}, {"a", "a"},
    };
    for (const auto& [root, name] : names) EXPECT_EQ(index_repo_name(root), name) << root;
}

TEST(IndexBuild, TwoFileImportRanksTheImportedFileHigher) {
    TempDir repo;
    repo.write("main.ts", "import { x } from './lib'\n");
    repo.write("lib.ts", "export const x = 1\n");
    const BuiltIndex b = build(repo.str());
    const auto main = *file_id_by_path(b.index, "main.ts");
    const auto lib = *file_id_by_path(b.index, "lib.ts");
    ASSERT_EQ(b.graph.file_imports, (EdgeList{{main, lib}}));
    // The one import edge points at lib.ts, so lib.ts gets more rank than main.ts.
    EXPECT_GT(b.graph.file_pagerank[lib], b.graph.file_pagerank[main]);
}

TEST(IndexBuild, SameResultWithOneOrEightThreads) {
    TempDir repo;
    // i % 7 spreads the 120 modules over pkg0..pkg6, and (i + 1) % 120 wraps m119 back to m0, so
    // the imports and calls form one cycle.
    for (int i = 0; i < 120; ++i) {
        const std::string n = std::to_string(i);
        const std::string next = std::to_string((i + 1) % 120);
        repo.write("pkg" + std::to_string(i % 7) + "/m" + n + ".py",
                   "import pkg" + std::to_string((i + 1) % 7) + ".m" + next + "\n\n"
                   "class K" + n + ":\n    def run(self):\n        return f" + next + "(helper) + K" + next + "\n\n"
                   "def f" + n + "(x):\n    return run(x) + f" + n + "(x)\n\n"
                   "def helper():\n    return f" + n + "\n");
    }
    // Rust paths through the module tree and Go calls through imported packages.
    repo.write("Cargo.toml", "[package]\nname = \"app\"\n");
    // The module line lets `import "example.com/app/pN"` resolve to the folder pN.
    repo.write("go.mod", "module example.com/app\n");
    std::string lib;
    // Forty Rust modules, each declared in lib.rs, reach the next module through `crate::` and
    // `super::` paths. Forty Go packages each call the next one.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        const std::string next = std::to_string((i + 1) % 40);
        lib += "pub mod r" + n + ";\n";
        repo.write("src/r" + n + ".rs",
                   "pub struct S" + n + ";\nimpl S" + n + " {\n    pub fn new() -> Self { Self }\n}\n"
                   "pub fn g" + n + "() {\n    crate::r" + next + "::g" + next + "();\n    super::r" + next +
                   "::S" + next + "::new();\n    assert_eq!(g" + n + "(), ());\n}\n");
        repo.write("p" + n + "/p.go", "package p" + n + "\n\nimport \"example.com/app/p" + next + "\"\n\n"
                   "func G" + n + "() { p" + next + ".G" + next + "() }\n");
    }
    repo.write("src/lib.rs", lib);
    const auto in_arena = [&](int threads) {
        tbb::task_arena arena(threads);
        return arena.execute([&] { return build(repo.str()); });
    };
    const BuiltIndex one = in_arena(1);
    const BuiltIndex eight = in_arena(8);
    // Files, symbols and graph must be equal whether one thread or eight built them.
    EXPECT_EQ(one.index.files, eight.index.files);
    EXPECT_EQ(one.index.symbols, eight.index.symbols);
    EXPECT_EQ(one.graph, eight.graph);
    EXPECT_FALSE(one.graph.symbol_calls.empty());
    EXPECT_FALSE(one.graph.symbol_references.empty());
    EXPECT_FALSE(one.graph.file_imports.empty());
    const BuiltIndex& b = one;
    const auto has_call = [&](std::uint32_t from, std::uint32_t to) {
        return std::find(b.graph.symbol_calls.begin(), b.graph.symbol_calls.end(), Edge{from, to}) !=
               b.graph.symbol_calls.end();
    };
    // `crate::r4::g4()` in r3 must resolve to g4 in src/r4.rs.
    EXPECT_TRUE(has_call(symbol_id(b.index, "src/r3.rs", "g3"), symbol_id(b.index, "src/r4.rs", "g4")));
    // `super::r4::S4::new()` must reach `new` in the impl of S4 in src/r4.rs.
    EXPECT_TRUE(has_call(symbol_id(b.index, "src/r3.rs", "g3"),
                         symbol_id(b.index, "src/r4.rs", "new")));
    // `p4.G4()` resolves through the import of example.com/app/p4 to the folder p4.
    EXPECT_TRUE(has_call(symbol_id(b.index, "p3/p.go", "G3"), symbol_id(b.index, "p4/p.go", "G4")));
}

}  // namespace

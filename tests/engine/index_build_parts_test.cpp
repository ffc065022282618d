/*
 * Tests separate parts of the index builder against plain references. PageRank over the adjacency
 * built from call and reference edges must match a simple quadratic loop bit for bit, on small
 * random graphs and on large sparse ones. Language detection maps file names to languages. Import
 * resolution tries candidate paths through a lookup callback, and the first known path wins.
 * Reference words are attributed to the innermost enclosing symbol, with keywords and per-language
 * prefixes filtered out. read_head_commit reads HEAD from a temporary .git tree and must return
 * nullopt for missing files, oversized files and any ref that leaves the refs tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index/builder/head_commit.hpp"
#include "index/import_resolution.hpp"
#include "index/builder/index_language.hpp"
#include "index/builder/pagerank.hpp"
#include "index/builder/reference_words.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::TempDir;

namespace {

// ---- PageRank -------------------------------------------------------------

// The plain quadratic loop, step by step as the ranking is defined.
std::vector<float> plain_pagerank(std::uint32_t n, const std::vector<std::vector<std::uint32_t>>& adj) {
    // Ranks start uniform and run 20 rounds. Each node passes 0.85 of its rank evenly to its
    // targets, and a node without targets spreads it over all n nodes. Operations keep this exact
    // order because the results are compared bit for bit.
    std::vector<float> rank(n, 1.0f / static_cast<float>(n));
    for (int round = 0; round < 20; ++round) {
        std::vector<float> next(n, 0.14999998f / static_cast<float>(n));
        for (std::uint32_t v = 0; v < n; ++v) {
            const auto d = adj[v].size();
            if (d > 0) {
                for (const std::uint32_t t : adj[v]) next[t] += rank[v] * 0.85f / static_cast<float>(d);
            } else {
                for (std::uint32_t t = 0; t < n; ++t) next[t] += rank[v] * 0.85f / static_cast<float>(n);
            }
        }
        rank.swap(next);
    }
    return rank;
}

TEST(IndexPageRank, TwoFilesDanglingTargetRanksHigher) {
    const std::vector<Edge> edges = {{0, 1}};
    // Node 0 gives everything to node 1, while node 1 has no targets and spreads its rank over
    // both nodes, so node 1 ends higher. An empty graph gives an empty result.
    const auto ranks = compute_pagerank(build_adjacency(2, edges));
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_GT(ranks[1], ranks[0]);
    EXPECT_EQ(ranks, plain_pagerank(2, {{1}, {}}));
    EXPECT_TRUE(compute_pagerank(build_adjacency(0, {})).empty());
}

TEST(IndexPageRank, BitIdenticalToThePlainLoopOnRandomGraphs) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        const std::uint32_t n = 1 + random() % 60;
        std::vector<Edge> calls;
        std::vector<Edge> refs;
        const std::uint32_t edges = random() % (3 * n);
        for (std::uint32_t e = 0; e < edges; ++e) {
            // Some ends out of range (skipped), duplicates and self loops included.
            const Edge p{random() % (n + 2), random() % (n + 1)};
            (random() % 2 ? calls : refs).push_back(p);
        }
        // The expected adjacency keeps call targets in order with duplicates and self loops. It
        // then appends only reference targets not already present, and drops edges with an end of
        // n or more.
        std::vector<std::vector<std::uint32_t>> adj(n);
        for (const auto& [s, t] : calls) {
            if (s < n && t < n) adj[s].push_back(t);
        }
        for (const auto& [s, t] : refs) {
            if (s < n && t < n && std::find(adj[s].begin(), adj[s].end(), t) == adj[s].end()) adj[s].push_back(t);
        }
        const Adjacency built = build_adjacency(n, calls, refs);
        for (std::uint32_t v = 0; v < n; ++v) {
            // The targets of v are the slice offsets[v] to offsets[v+1] of the flat targets array.
            const std::vector<std::uint32_t> targets(built.targets.begin() + built.offsets[v],
                                                     built.targets.begin() + built.offsets[v + 1]);
            ASSERT_EQ(targets, adj[v]) << "trial " << trial << " node " << v;
        }
        const auto fast = compute_pagerank(built);
        const auto plain = plain_pagerank(n, adj);
        ASSERT_EQ(fast.size(), plain.size());
        for (std::uint32_t v = 0; v < n; ++v) {
            std::uint32_t a, b;
            // The floats are compared as raw bits, so even a difference that == would ignore, such
            // as 0 against -0, fails the test.
            std::memcpy(&a, &fast[v], 4);
            std::memcpy(&b, &plain[v], 4);
            ASSERT_EQ(a, b) << "trial " << trial << " node " << v;
        }
    }
}

// Graphs large enough for several parallel slot chunks, runs of nodes without
// targets longer than one vector tile, and sources whose extra pairs repeat
// their own or each other's targets: still the plain loop's bits.
TEST(IndexPageRank, BitIdenticalOnLargeGraphsWithLongRunsWithoutTargets) {
    std::mt19937 random(11);
    struct Shape {
        std::uint32_t n;
        std::uint32_t every;  // one node in `every` has targets
        std::uint32_t fan;    // targets per such node
    };
    // The first graph gives every second node 3 targets. The second gives one node in 40 a fan of
    // 60 targets, leaving runs of 39 nodes with none. The third gives every node one target.
    for (const Shape shape : {Shape{4500, 2, 3}, Shape{3000, 40, 60}, Shape{2600, 1, 1}}) {
        std::vector<Edge> calls;
        std::vector<Edge> refs;
        for (std::uint32_t v = 0; v < shape.n; ++v) {
            if (v % shape.every != 0) continue;
            for (std::uint32_t k = 0; k < shape.fan; ++k) {
                const std::uint32_t t = random() % shape.n;
                calls.emplace_back(v, t);
                // Half of the reference edges repeat the call target, so the append-if-absent rule
                // is exercised.
                refs.emplace_back(v, random() % 2 ? t : static_cast<std::uint32_t>(random() % shape.n));
            }
        }
        std::vector<std::vector<std::uint32_t>> adj(shape.n);
        for (const auto& [s, t] : calls) adj[s].push_back(t);
        for (const auto& [s, t] : refs) {
            if (std::find(adj[s].begin(), adj[s].end(), t) == adj[s].end()) adj[s].push_back(t);
        }
        const auto fast = compute_pagerank(build_adjacency(shape.n, calls, refs));
        const auto plain = plain_pagerank(shape.n, adj);
        ASSERT_EQ(fast.size(), plain.size());
        for (std::uint32_t v = 0; v < shape.n; ++v) {
            std::uint32_t a, b;
            std::memcpy(&a, &fast[v], 4);
            std::memcpy(&b, &plain[v], 4);
            ASSERT_EQ(a, b) << "n " << shape.n << " node " << v;
        }
    }
}

// ---- languages ------------------------------------------------------------

TEST(IndexLanguageDetection, ExtensionsAndNames) {
    // Extensions match regardless of case (A.PY, r.Rmd). Names without an extension, such as
    // Makefile, are Unknown, while .eslintrc.js goes by its .js extension. A trailing dot or an
    // invalid byte in the extension gives Unknown.
    const std::pair<const char*, IndexLanguage> names[] = {
        {"a.rs", IndexLanguage::Rust},       {"A.PY", IndexLanguage::Python},
        {"x.pyi", IndexLanguage::Python},    {"c.jsx", IndexLanguage::TypeScript},
        {"m.mjs", IndexLanguage::JavaScript}, {"m.cts", IndexLanguage::TypeScript},
        {"h.hxx", IndexLanguage::Cpp},       {"z.zsh", IndexLanguage::Bash},
        {"p.phtml", IndexLanguage::Php},     {"d.edn", IndexLanguage::Clojure},
        {"r.Rmd", IndexLanguage::R},         {".eslintrc.js", IndexLanguage::JavaScript},
        {"Makefile", IndexLanguage::Unknown}, {".bashrc", IndexLanguage::Unknown},
        {"f.fs", IndexLanguage::Unknown},    {"g.gemspec", IndexLanguage::Unknown},
        {"x.", IndexLanguage::Unknown},      {"x.\xFFpy", IndexLanguage::Unknown},
        {"k.\xE2\x84\xAAt", IndexLanguage::Kotlin},  // KELVIN SIGN lower-cases to 'k'
    };
    for (const auto& [name, language] : names) EXPECT_EQ(index_language_of_name(name), language) << name;
}

// ---- import candidates ----------------------------------------------------

TEST(IndexImportResolution, CandidatesAndFirstKnownWins) {
    // Maps each listed path to its index. The callback answers only for listed paths, and "-"
    // stands for no match.
    const auto resolve = [](std::string_view source, std::string_view importer, std::vector<std::string> files) {
        std::map<std::string, std::uint32_t, std::less<>> map;
        for (std::uint32_t i = 0; i < files.size(); ++i) map.emplace(files[i], i);
        const auto found = resolve_import(source, importer, [&](std::string_view p) -> std::optional<std::uint32_t> {
            const auto it = map.find(p);
            if (it == map.end()) return std::nullopt;
            return it->second;
        });
        return found ? files[*found] : std::string("-");
    };
    struct Case {
        const char* source;
        const char* importer;
        std::vector<std::string> files;
        const char* expected;
    };
    // Candidate order as shown: util.ts before util/index.ts. For dotted Python, pkg/mod.py, then
    // pkg/mod/__init__.py, then the raw source with .ts, then src/pkg/mod.py. For Rust,
    // foo/bar.rs, then foo/bar/mod.rs, then src/foo/bar.rs. A relative path that climbs above the
    // root clamps there, and crate is kept as a plain directory name.
    const Case cases[] = {
        {"./util", "src/app/main.ts", {"src/app/util/index.ts", "src/app/util.ts"}, "src/app/util.ts"},
        {"./util", "src/app/main.ts", {"src/app/util/index.ts"}, "src/app/util/index.ts"},
        {"../lib/x", "src/app/main.ts", {"src/lib/x.ts"}, "src/lib/x.ts"},
        {"./", "src/app/main.ts", {"src/app/index.ts"}, "src/app/index.ts"},
        {"./", "src/app/main.ts", {"src/app"}, "src/app"},
        {"../../../x", "a/b.js", {"x.js"}, "x.js"},
        {"./x", "top.py", {"x.py"}, "x.py"},
        {"pkg.mod", "a.py", {"src/pkg/mod.py", "pkg/mod/__init__.py", "pkg/mod.py"}, "pkg/mod.py"},
        {"pkg.mod", "a.py", {"src/pkg/mod.py", "pkg/mod/__init__.py"}, "pkg/mod/__init__.py"},
        {"pkg.mod", "a.py", {"src/pkg/mod.py", "pkg.mod.ts"}, "pkg.mod.ts"},
        {"pkg.mod", "a.py", {"src/pkg/mod.py"}, "src/pkg/mod.py"},
        {".models", "app/v.py", {"app/models.py", "models.py"}, "-"},
        {"foo::bar", "src/main.rs", {"src/foo/bar.rs", "foo/bar/mod.rs", "foo/bar.rs"}, "foo/bar.rs"},
        {"foo::bar", "src/main.rs", {"src/foo/bar.rs", "foo/bar/mod.rs"}, "foo/bar/mod.rs"},
        {"foo::bar", "src/main.rs", {"src/foo/bar.rs"}, "src/foo/bar.rs"},
        {"crate::foo", "src/main.rs", {"src/foo.rs"}, "-"},
        {"crate::foo", "src/main.rs", {"src/crate/foo.rs"}, "src/crate/foo.rs"},
        {"com.acme.Util", "A.java", {"com/acme/Util.java"}, "-"},
        {"com.acme.Util", "A.java", {"com/acme/Util.py"}, "com/acme/Util.py"},
        {"..", "a/b.js", {"a.js", ".."}, ".."},
        {"x", "a.js", {}, "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.source, c.importer, c.files), c.expected) << c.source;
}

// ---- reference words ------------------------------------------------------

std::vector<std::pair<std::uint32_t, std::string>> words_of(std::string_view text, IndexLanguage language,
                                                            std::vector<SymbolLines> symbols) {
    // Collects (symbol id, word) pairs in the order they are emitted.
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for_each_reference_word(text, language, symbols,
                            [&](std::uint32_t id, std::string_view word) { out.emplace_back(id, std::string(word)); });
    return out;
}

TEST(IndexReferenceWords, EnclosingSymbolFiltersAndWords) {
    const std::string text =
        "class C:\n"                       // 1  C 1..6
        "    def compute(self):\n"         // 2  compute 2..3 (own name skipped)
        "        return helper(x1.foo)\n"  // 3
        "    # compute()\n"                // 4  comment
        "    limit = 0x1F + If\n"          // 5  inside C only
        "    from a import compute\n"      // 6  import prefix
        "top_level(call)\n";               // 7  outside every symbol
    const std::vector<SymbolLines> symbols = {{10, 1, 6, "C"}, {11, 2, 3, "compute"}};
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {
        {11, "helper"}, {11, "x1"}, {11, "foo"}, {10, "limit"}, {10, "x1F"}, {10, "If"}};
    EXPECT_EQ(words_of(text, IndexLanguage::Python, symbols), expected);
}

TEST(IndexReferenceWords, ShortestSpanThenFirstIdAndCrlf) {
    const std::string text = "fn a() {\r\n  b_call();\r\n}\r\n";
    // Two symbols with equal spans: the first in id order wins; the wider one loses.
    const std::vector<SymbolLines> symbols = {{0, 1, 3, "outer"}, {1, 1, 2, "a"}, {2, 1, 2, "dup"}};
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {{1, "b_call"}};
    EXPECT_EQ(words_of(text, IndexLanguage::Rust, symbols), expected);
    EXPECT_TRUE(is_language_keyword("self"));
    EXPECT_FALSE(is_language_keyword("If"));
}

// Matching is exact and case-sensitive. Prefixes, longer words, plurals and case variants of a
// keyword are not keywords.
TEST(IndexReferenceWords, KeywordsExactlyAndNothingNearThem) {
    const char* keywords[] = {
        "if", "else", "for", "while", "return", "break", "continue", "match", "case", "switch",
        "default", "try", "catch", "throw", "finally", "yield", "await", "async", "new", "in",
        "of", "do", "fn", "function", "def", "class", "struct", "enum", "trait", "interface",
        "type", "impl", "let", "var", "const", "static", "public", "private", "protected", "internal",
        "use", "import", "from", "package", "module", "export", "super", "self", "this", "crate",
        "pub", "mod",
    };
    for (const char* word : keywords) EXPECT_TRUE(is_language_keyword(word)) << word;
    for (const char* word : {"", "i", "f", "IF", "Self", "selfs", "sel", "interfaces", "protecte", "functions",
                             "xf", "fo", "imports", "crates", "modu", "of_", "_in", "constexpr"}) {
        EXPECT_FALSE(is_language_keyword(word)) << word;
    }
}

TEST(IndexReferenceWords, LanguagePrefixes) {
    // One symbol covers every line, so any word that is not filtered counts. Lua drops "--" lines
    // but not "//", Rust drops use lines, TypeScript drops require and export lines, and Bash
    // drops "#" comments, while Ruby keeps require and C keeps "#" lines.
    const std::vector<SymbolLines> whole = {{0, 1, 100, "m"}};
    EXPECT_TRUE(words_of("-- lua_comment\n", IndexLanguage::Lua, whole).empty());
    EXPECT_EQ(words_of("// not a_comment\n", IndexLanguage::Lua, whole).size(), 2u);
    EXPECT_TRUE(words_of("  use std_io;\n", IndexLanguage::Rust, whole).empty());
    EXPECT_TRUE(words_of("require('mod_x')\nexport default zz\n", IndexLanguage::TypeScript, whole).empty());
    EXPECT_EQ(words_of("require('mod_x')\n", IndexLanguage::Ruby, whole).size(), 2u);
    EXPECT_TRUE(words_of("# shell_comment\n", IndexLanguage::Bash, whole).empty());
    EXPECT_EQ(words_of("# c_macro\n", IndexLanguage::C, whole).size(), 1u);
}

// ---- HEAD commit ----------------------------------------------------------

TEST(IndexHeadCommit, RefsDetachedPackedMissingAndHostile) {
    // HEAD may point at a ref file under .git or hold the hash itself. Whitespace and a repeated
    // "ref: " prefix are tolerated, and an empty HEAD gives an empty string rather than nullopt.
    const std::string hash = "0123456789abcdef0123456789abcdef01234567";
    {
        TempDir repo;
        repo.write(".git/HEAD", "ref: refs/heads/main\n");
        repo.write(".git/refs/heads/main", hash + "\n");
        EXPECT_EQ(read_head_commit(repo.str()), hash);
        EXPECT_EQ(read_head_commit(repo.str() + "/"), hash);
        repo.write(".git/HEAD", "ref: ref: refs/heads/main  \n");
        EXPECT_EQ(read_head_commit(repo.str()), hash);
        repo.write(".git/HEAD", "  " + hash + "\n");
        EXPECT_EQ(read_head_commit(repo.str()), hash);  // detached
        repo.write(".git/HEAD", "");
        EXPECT_EQ(read_head_commit(repo.str()), "");
        repo.write(".git/HEAD", "ref: refs/heads/packed\n");
        repo.write(".git/packed-refs", hash + " refs/heads/packed\n");
        // Packed refs are not read, so a branch found only in packed-refs gives nullopt.
        EXPECT_EQ(read_head_commit(repo.str()), std::nullopt);
    }
    {
        TempDir repo;
        EXPECT_EQ(read_head_commit(repo.str()), std::nullopt);  // no .git
        EXPECT_EQ(read_head_commit(repo.str() + "/missing"), std::nullopt);
    }
    {
        // Every HEAD below must give nullopt: absolute refs, any ".." or empty component, symlinks
        // out of .git, and ref files that are not hexadecimal.
        TempDir outside;
        outside.write("secret", "topsecret\n");
        outside.write("hexfile", hash + "\n");
        TempDir repo;
        repo.write(".git/refs/heads/main", hash + "\n");
        const std::string hostile[] = {
            "ref: " + outside.str() + "/hexfile\n",       // absolute
            "ref: refs/../../../" + outside.str() + "/hexfile\n",
            "ref: ../" + outside.str() + "/hexfile\n",
            "ref: refs/heads/../heads/main\n",              // ".." even when it stays inside
            "ref: refs//heads/main\n",
            "ref: refs/heads/link\n",                       // a link to a file outside
            "ref: refs/linkdir/hexfile\n",                  // a link to a directory outside
            "ref: refs/heads/notes\n",                      // not hexadecimal
        };
        std::filesystem::create_symlink(outside.path() / "hexfile", repo.path() / ".git/refs/heads/link");
        std::filesystem::create_symlink(outside.path(), repo.path() / ".git/refs/linkdir");
        repo.write(".git/refs/heads/notes", "topsecret\n");
        for (const std::string& head : hostile) {
            repo.write(".git/HEAD", head);
            EXPECT_EQ(read_head_commit(repo.str()), std::nullopt) << head;
        }
        // A HEAD of 5000 bytes exceeds the size read limit and is rejected.
        repo.write(".git/HEAD", std::string(5000, 'a'));  // too large for a HEAD file
        EXPECT_EQ(read_head_commit(repo.str()), std::nullopt);
        std::filesystem::remove(repo.path() / ".git/HEAD");
        std::filesystem::create_symlink(outside.path() / "hexfile", repo.path() / ".git/HEAD");
        // Even though the link's target holds a valid hash, a symlinked HEAD is refused.
        EXPECT_EQ(read_head_commit(repo.str()), std::nullopt);  // HEAD itself a link
    }
}

}  // namespace

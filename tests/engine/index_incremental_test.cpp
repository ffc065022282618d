#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "index/builder/build_and_save.hpp"
#include "index/builder/core.hpp"
#include "index/builder/file_cache.hpp"
#include "index/builder/prior_build.hpp"
#include "index/lookups.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"
#include "parser/work_budget.hpp"
#include "system/build_identity.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::TempDir;


namespace {

// A call of `name` written without a receiver.
tarvelline::model::CalledName bare_call(std::string name) {
    tarvelline::model::CalledName call;
    call.name = std::move(name);
    call.bare = true;
    return call;
}

BuiltIndex build(const std::string& root, const PriorBuild* prior = nullptr) {
    auto result = build_symbol_index(root, {}, nullptr, prior);
    if (!result) throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

std::string encoded_cache(const BuiltIndex& built, std::string_view identity = "id") {
    tarvelline::codec::Writer out;
    encode_file_cache(out, identity, built.index, built.entry_digests, built.derived);
    return out.pending();
}

std::vector<CachedFile> cache_of(const BuiltIndex& built) {
    const std::string bytes = encoded_cache(built);
    tarvelline::codec::Reader in(bytes);
    auto entries = decode_file_cache(in, "id");
    if (!in.ok()) throw std::runtime_error(in.error()->text);
    return entries;
}

const IndexFile& file_named(const SymbolIndex& index, std::string_view path) {
    return index.files.at(*file_id_by_path(index, path));
}

CachedFile& entry_of(std::vector<CachedFile>& cache, const IndexFile& file) {
    return *std::find_if(cache.begin(), cache.end(), [&](const CachedFile& e) {
        return e.content_hash == file.content_hash && e.language == file.language;
    });
}

// Index, graph and derivations of two builds, created_at aside.
void expect_same_build(const BuiltIndex& a, const BuiltIndex& b) {
    EXPECT_EQ(a.index.files, b.index.files);
    EXPECT_EQ(a.index.symbols, b.index.symbols);
    EXPECT_EQ(a.graph, b.graph);
    EXPECT_EQ(a.entry_digests, b.entry_digests);
    ASSERT_EQ(a.derived.size(), b.derived.size());
    for (std::size_t f = 0; f < a.derived.size(); ++f) EXPECT_EQ(a.derived[f].references, b.derived[f].references);
}

constexpr const char* kLib = "def helper(x):\n    return x\n\ndef other():\n    return helper(2)\n";
constexpr const char* kApp =
    "import lib\n\nclass Box:\n    def open(self):\n        return helper(1)\n\n    def shut(self):\n"
    "        return self.open() + other\n";

void write_tree(const TempDir& repo) {
    repo.write("lib.py", kLib);
    repo.write("app.py", kApp);
    repo.write("web/a.ts", "export function a(): number { return b(); }\nfunction b(): number { return 1; }\n");
}

// build_index's road on `root`.
void build_and_save(const TempDir& root, bool force, bool incremental) {
    IndexBuildRequest request;
    request.path = root.str();
    request.force = force;
    request.incremental = incremental;
    ASSERT_TRUE(std::holds_alternative<IndexBuildOutcome>(build_and_save_index(request)));
}

}  // namespace

// A file the prior build holds is taken from it, not parsed: a cache entry
// planted with a call the text does not make, under a matching digest, shows
// up in the graph.
TEST(IndexIncremental, SoundEntriesAreTakenInsteadOfParsing) {
    TempDir repo;
    write_tree(repo);
    const BuiltIndex first = build(repo.str());
    std::vector<CachedFile> cache = cache_of(first);
    const IndexFile& lib = file_named(first.index, "lib.py");
    {
        const PriorBuild probe(first.index, cache);
        auto data = probe.reuse(lib.content_hash, lib.language);
        ASSERT_TRUE(data);
        data->derived.calls = {{0, {bare_call("open")}}};  // helper calls open
        CachedFile& entry = entry_of(cache, lib);
        entry.derived = data->derived;
        entry.digest = file_entry_digest(*data);
    }
    const PriorBuild prior(first.index, cache);
    const BuiltIndex second = build(repo.str(), &prior);
    const auto helper = lib.symbols_start;
    const auto open = *std::find_if(first.index.symbols.begin(), first.index.symbols.end(),
                                    [](const IndexSymbol& s) { return s.name == "open"; });
    EXPECT_EQ(second.index.symbols, first.index.symbols);
    EXPECT_NE(std::find(second.graph.symbol_calls.begin(), second.graph.symbol_calls.end(), Edge{helper, open.id}),
              second.graph.symbol_calls.end());
    EXPECT_EQ(std::find(first.graph.symbol_calls.begin(), first.graph.symbol_calls.end(), Edge{helper, open.id}),
              first.graph.symbol_calls.end());
}

// Whatever is wrong with the earlier records of a file, the file is parsed
// again and the build is the full one.
TEST(IndexIncremental, UnsoundRecordsAreParsedAgain) {
    TempDir repo;
    write_tree(repo);
    const BuiltIndex first = build(repo.str());
    const IndexFile app = file_named(first.index, "app.py");
    struct Case {
        const char* name;
        std::function<void(SymbolIndex&, CachedFile&)> damage;
    };
    const std::vector<Case> cases = {
        {"symbols past the end", [&](SymbolIndex& ix, CachedFile&) { ix.files[app.id].symbols_end = 9999; }},
        {"range reversed", [&](SymbolIndex& ix, CachedFile&) { ix.files[app.id].symbols_start = app.symbols_end + 1; }},
        {"symbol of another file", [&](SymbolIndex& ix, CachedFile&) { ix.symbols[app.symbols_start].file_id ^= 1; }},
        {"symbol id out of place", [&](SymbolIndex& ix, CachedFile&) { ix.symbols[app.symbols_start].id += 1; }},
        {"parent in another file", [&](SymbolIndex& ix, CachedFile&) { ix.symbols[app.symbols_end - 1].parent = 0; }},
        {"renamed symbol", [&](SymbolIndex& ix, CachedFile&) { ix.symbols[app.symbols_start].name = "Crate"; }},
        {"file id out of place", [&](SymbolIndex& ix, CachedFile&) { ix.files[app.id].id = 77; }},
        {"caller past the symbols", [](SymbolIndex&, CachedFile& e) { e.derived.calls.push_back({99, {bare_call("x")}}); }},
        {"use past the symbols", [](SymbolIndex&, CachedFile& e) { e.derived.references.uses.emplace_back(99, 0); }},
        {"use past the words", [](SymbolIndex&, CachedFile& e) { e.derived.references.uses.emplace_back(0, 999); }},
        {"word changed", [](SymbolIndex&, CachedFile& e) { e.derived.references.words.front() = "lib"; }},
        {"digest changed", [](SymbolIndex&, CachedFile& e) { e.digest[0] ^= 1; }},
    };
    for (const Case& c : cases) {
        SymbolIndex earlier = first.index;
        std::vector<CachedFile> cache = cache_of(first);
        c.damage(earlier, entry_of(cache, app));
        const PriorBuild prior(earlier, cache);
        EXPECT_FALSE(prior.reuse(app.content_hash, app.language)) << c.name;
        const BuiltIndex again = build(repo.str(), &prior);
        SCOPED_TRACE(c.name);
        expect_same_build(again, first);
    }
}

// Files are matched by text and language, not path: a renamed file is taken
// from its old record, a file that changes language is parsed as its new one.
TEST(IndexIncremental, MatchedByTextAndLanguage) {
    TempDir repo;
    write_tree(repo);
    const BuiltIndex first = build(repo.str());
    const std::vector<CachedFile> cache = cache_of(first);
    const PriorBuild prior(first.index, cache);
    const IndexFile& ts = file_named(first.index, "web/a.ts");
    EXPECT_TRUE(prior.reuse(ts.content_hash, IndexLanguage::TypeScript));
    EXPECT_FALSE(prior.reuse(ts.content_hash, IndexLanguage::JavaScript));
    std::filesystem::rename(repo.path() / "lib.py", repo.path() / "renamed.py");
    std::filesystem::rename(repo.path() / "web/a.ts", repo.path() / "web/a.js");
    repo.write("app.py", std::string(kApp) + "\ndef extra():\n    return Box()\n");
    expect_same_build(build(repo.str(), &prior), build(repo.str()));
}

// A member's parent is the first container of its name in its own file,
// however many share the name.
TEST(IndexIncremental, ParentIsTheFirstContainerOfItsName) {
    TempDir repo;
    repo.write("twice.py", "class A:\n    pass\n\nclass A:\n    def m(self):\n        return 1\n");
    const BuiltIndex b = build(repo.str());
    const auto& s = b.index.symbols;
    const auto m = std::find_if(s.begin(), s.end(), [](const IndexSymbol& x) { return x.name == "m"; });
    ASSERT_NE(m, s.end());
    ASSERT_TRUE(m->parent);
    EXPECT_EQ(s[*m->parent].name, "A");
    EXPECT_EQ(*m->parent, 0u);
}

TEST(IndexIncremental, CacheCodecRefusesStaleDamagedAndPlantedFiles) {
    TempDir repo;
    write_tree(repo);
    const BuiltIndex built = build(repo.str());
    const std::string bytes = encoded_cache(built);
    {
        tarvelline::codec::Reader in(bytes);
        EXPECT_EQ(decode_file_cache(in, "other").size(), 0u);
        EXPECT_EQ(in.error()->text, "stale file cache");
    }
    {
        std::string layout = bytes;
        layout[8] = static_cast<char>(kFileCacheLayout + 1);
        tarvelline::codec::Reader in(layout);
        decode_file_cache(in, "id");
        EXPECT_FALSE(in.ok());
    }
    // Every cut of the file fails, none crashes or allocates past the input.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::string part = bytes.substr(0, cut);
        tarvelline::codec::Reader in(part);
        decode_file_cache(in, "id");
        EXPECT_FALSE(in.ok()) << cut;
    }
    // A planted count of entries, callees, words or uses is refused before allocation.
    std::string header = bytes.substr(0, 8 + 1 + 3 + 64);
    for (const std::string& tail : {std::string("\xfd\xff\xff\xff\xff\xff\xff\xff\x0f", 9),
                                    std::string(1, '\x01') + std::string(65, '\0') + "\xfc\xff\xff\xff\x7f"}) {
        const std::string planted = header + tail;
        tarvelline::codec::Reader in(planted);
        decode_file_cache(in, "id");
        EXPECT_FALSE(in.ok());
    }
}

// A cache the writer produced loads whatever its records cost in memory: three
// million one-letter reference words (2 bytes stored, a std::string each
// decoded) were once refused as beyond four times the file and 64 MiB. The
// memory of every cached record stays within the share of the input that
// bounds a planted file.
TEST(IndexIncremental, CachesTheWriterProducesLoadWhateverTheirRecordsCost) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    {
        SymbolIndex index;
        index.files.emplace_back();
        std::vector<FileDerivations> derived(1);
        derived[0].references.words.assign(3'000'000, "w");
        const std::vector<std::optional<ContentHash>> digests{ContentHash{}};
        ASSERT_TRUE(save_file_cache(state, index, digests, derived).ok());
    }
    const auto cache = load_file_cache(state);
    ASSERT_TRUE(cache);
    ASSERT_EQ(cache->size(), 1u);
    EXPECT_EQ(cache->front().derived.references.words.size(), 3'000'000u);

    using tarvelline::codec::kMemoryPerStoredByte;
    const std::pair<std::size_t, std::size_t> memory_and_smallest[] = {
        {sizeof(CachedFile), 32 + 1 + 32 + 3},
        {sizeof(SymbolCalls), 2},
        {sizeof(tarvelline::model::CalledName), 3},
        {sizeof(std::string), 1},
        {sizeof(std::pair<std::uint32_t, std::uint32_t>), 2},
    };
    for (const auto& [memory, smallest] : memory_and_smallest) EXPECT_LE(memory, kMemoryPerStoredByte * smallest);
}

TEST(IndexIncremental, BuildIdentityIsFixedHex) {
    const std::string& identity = tarvelline::system::build_identity();
    ASSERT_FALSE(identity.empty());
    EXPECT_EQ(identity.size() % 2, 0u);
    EXPECT_EQ(identity.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(&identity, &tarvelline::system::build_identity());
}

// Reference words come from the text that was parsed, not from a second read
// at the stored path: a name that is not UTF-8 is stored with U+FFFD, which
// may be another file's name, and that file's words must not be taken.
TEST(IndexIncremental, ReferencesComeFromTheTextParsedWhateverTheName) {
    TempDir repo;
    repo.write("caf\xE9.py", "def one():\n    return target\n");
    repo.write("caf\xEF\xBF\xBD.py", "def two():\n    return 2\n");
    repo.write("t.py", "def target():\n    return 0\n");
    const BuiltIndex b = build(repo.str());
    const auto id_of = [&](std::string_view name) {
        return std::find_if(b.index.symbols.begin(), b.index.symbols.end(),
                            [&](const IndexSymbol& s) { return s.name == name; })->id;
    };
    EXPECT_EQ(b.graph.symbol_references, (EdgeList{{id_of("one"), id_of("target")}}));
}

// build_index without force takes files from the state it finds, on both of
// its roads (incremental, and a state that loads only in part); with force it
// parses everything. Shown by a cache entry planted with a call the text does
// not make, under a matching digest.
TEST(IndexIncremental, BuildRoadsWithoutForceTakeFilesFromTheState) {
    TempDir repo;
    write_tree(repo);
    const std::string state = state_dir_of(repo.str());
    const auto run = [&](bool force, bool incremental) { build_and_save(repo, force, incremental); };
    // The state of a full build, with helper (lib.py) made to call open.
    const auto plant = [&] {
        run(true, false);
        const SymbolIndex index = load_symbol_index(state).value();
        std::vector<CachedFile> cache = load_file_cache(state).value();
        std::vector<std::optional<ContentHash>> digests;
        std::vector<FileDerivations> derived;
        for (const IndexFile& file : index.files) {
            CachedFile& entry = entry_of(cache, file);
            if (file.path == "lib.py") {
                auto data = PriorBuild(index, cache).reuse(file.content_hash, file.language);
                data->derived.calls = {{0, {bare_call("open")}}};
                entry.derived = data->derived;
                entry.digest = file_entry_digest(*data);
            }
            digests.push_back(entry.digest);
            derived.push_back(entry.derived);
        }
        ASSERT_TRUE(save_state_file(state, kFileCacheName, [&](tarvelline::codec::Writer& out) {
                        encode_file_cache(out, tarvelline::system::build_identity(), index, digests, derived);
                    }).ok());
    };
    const auto planted_call_made = [&] {
        const SymbolIndex index = load_symbol_index(state).value();
        const DepGraph graph = load_dep_graph(state).value();
        const auto id_of = [&](std::string_view name) {
            return std::find_if(index.symbols.begin(), index.symbols.end(),
                                [&](const IndexSymbol& s) { return s.name == name; })->id;
        };
        const Edge planted{id_of("helper"), id_of("open")};
        return std::find(graph.symbol_calls.begin(), graph.symbol_calls.end(), planted) != graph.symbol_calls.end();
    };
    plant();
    run(false, true);
    EXPECT_TRUE(planted_call_made()) << "incremental";
    plant();
    std::filesystem::remove(std::filesystem::path(state) / "graph.bin");
    run(false, false);
    EXPECT_TRUE(planted_call_made()) << "graph missing";
    plant();
    run(true, true);
    EXPECT_FALSE(planted_call_made()) << "forced";
}

// The cache is read only when it is a regular file of the state directory: a
// link there, even to a sound cache, is not followed, and a FIFO or a device
// is not opened. Each fails as Io and the load gives nothing.
TEST(IndexIncremental, CacheBehindALinkOrOfAnotherKindIsNotRead) {
    TempDir repo;
    write_tree(repo);
    build_and_save(repo, false, false);
    const std::filesystem::path state = state_dir_of(repo.str());
    const std::filesystem::path cache = state / kFileCacheName;
    ASSERT_TRUE(load_file_cache(state.string()));
    const std::filesystem::path elsewhere = repo.path() / "elsewhere.bin";
    std::filesystem::rename(cache, elsewhere);
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"link to a sound cache", [&] { std::filesystem::create_symlink(elsewhere, cache); }},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", cache); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(cache);
        c.plant();
        EXPECT_FALSE(load_file_cache(state.string())) << c.what;
        const IndexStoreStatus loaded = load_state_file(state.string(), kFileCacheName, [](auto&) {});
        ASSERT_FALSE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.error().kind, IndexStoreError::Kind::Io) << c.what;
    }
    std::filesystem::remove(cache);
    EXPECT_EQ(load_state_file(state.string(), kFileCacheName, [](auto&) {}).error().kind,
              IndexStoreError::Kind::NotFound);
}

// A file whose parse ran out of its time budget is kept without symbols and
// must be parsed again by the next build, on either road without force,
// whose budget may suffice: nothing of the failed parse is taken.
TEST(IndexIncremental, FilesThatRanOutOfTimeAreParsedAgain) {
    for (const bool incremental : {true, false}) {
        TempDir repo;
        write_tree(repo);
        const std::string state = state_dir_of(repo.str());
        const auto run = [&](bool force) { build_and_save(repo, force, incremental); };
        {
            const tarvelline::parser::ScopedFileTimeBudgetForTesting no_time(std::chrono::nanoseconds(0),
                                                                              std::chrono::nanoseconds(0));
            run(true);
        }
        ASSERT_TRUE(load_symbol_index(state).value().symbols.empty()) << "every parse ran out of time";
        if (!incremental) std::filesystem::remove(std::filesystem::path(state) / "graph.bin");
        run(false);
        const SymbolIndex reused = load_symbol_index(state).value();
        const DepGraph reused_graph = load_dep_graph(state).value();
        run(true);
        EXPECT_FALSE(reused.symbols.empty());
        EXPECT_EQ(reused.files, load_symbol_index(state).value().files) << incremental;
        EXPECT_EQ(reused.symbols, load_symbol_index(state).value().symbols) << incremental;
        EXPECT_EQ(reused_graph, load_dep_graph(state).value()) << incremental;
    }
}

// A build whose files and project files are those the stored graph was built
// from takes that graph as it is, shown by a call planted in graph.bin and
// stamped into the cache. Any change of a source or a Cargo.toml, a graph.bin
// whose bytes are not the stamped ones, or force builds the graph again.
TEST(IndexIncremental, UnchangedInputsTakeTheStoredGraph) {
    TempDir repo;
    write_tree(repo);
    repo.write("Cargo.toml", "[package]\nname = \"box\"\n");
    const std::string state = state_dir_of(repo.str());
    const auto id_of = [](const SymbolIndex& index, std::string_view name) {
        return std::find_if(index.symbols.begin(), index.symbols.end(),
                            [&](const IndexSymbol& s) { return s.name == name; })->id;
    };
    // graph.bin with helper made to call open; the cache stamped with it
    // unless `stamp_it` is false.
    const auto plant = [&](bool stamp_it) {
        build_and_save(repo, true, false);
        const SymbolIndex index = load_symbol_index(state).value();
        GraphStamp stamp;
        std::vector<CachedFile> cache = load_file_cache(state, &stamp).value();
        DepGraph graph = load_dep_graph(state).value();
        graph.symbol_calls.emplace_back(id_of(index, "helper"), id_of(index, "open"));
        tarvelline::codec::Writer bytes;
        encode_dep_graph(bytes, graph);
        ASSERT_TRUE(save_state_file(state, kGraphFileName, [&](tarvelline::codec::Writer& out) {
                        out.raw(bytes.pending());
                    }).ok());
        if (!stamp_it) return;
        stamp.graph = blake3_digest(bytes.pending());
        std::vector<std::optional<ContentHash>> digests;
        std::vector<FileDerivations> derived;
        for (const IndexFile& file : index.files) {
            digests.push_back(entry_of(cache, file).digest);
            derived.push_back(entry_of(cache, file).derived);
        }
        ASSERT_TRUE(save_state_file(state, kFileCacheName, [&](tarvelline::codec::Writer& out) {
                        encode_file_cache(out, tarvelline::system::build_identity(), index, digests, derived, stamp);
                    }).ok());
    };
    const auto planted_call_kept = [&] {
        const SymbolIndex index = load_symbol_index(state).value();
        const DepGraph graph = load_dep_graph(state).value();
        const Edge planted{id_of(index, "helper"), id_of(index, "open")};
        return std::find(graph.symbol_calls.begin(), graph.symbol_calls.end(), planted) != graph.symbol_calls.end();
    };
    const struct {
        const char* what;
        bool stamped;
        std::function<void()> change;
        bool force;
        bool kept;
    } cases[] = {
        {"nothing changed", true, [] {}, false, true},
        {"nothing changed, not stamped", false, [] {}, false, false},
        {"a comment appended", true, [&] { repo.write("app.py", std::string(kApp) + "\n# edited\n"); }, false, true},
        {"symbols moved down", true, [&] { repo.write("lib.py", std::string("\n\n") + kLib); }, false, true},
        {"a call added", true, [&] { repo.write("lib.py", std::string(kLib) + "\ndef more():\n    return other()\n"); },
         false, false},
        {"a word added", true, [&] { repo.write("lib.py", "def helper(x):\n    return x + y\n\ndef other():\n"
                                                         "    return helper(2)\n"); },
         false, false},
        {"an import changed", true, [&] { repo.write("app.py", "import web\n" + std::string(kApp).substr(11)); }, false,
         false},
        {"a Cargo.toml changed", true, [&] { repo.write("Cargo.toml", "[package]\nname = \"crate\"\n"); }, false,
         false},
        {"forced", true, [] {}, true, false},
    };
    for (const auto& c : cases) {
        plant(c.stamped);
        ASSERT_TRUE(planted_call_kept()) << c.what;
        c.change();
        build_and_save(repo, c.force, !c.force);
        EXPECT_EQ(planted_call_kept(), c.kept) << c.what;
    }
    // Taken again by the build after one that took it: the stamp goes on.
    plant(true);
    build_and_save(repo, false, true);
    build_and_save(repo, false, true);
    EXPECT_TRUE(planted_call_kept()) << "second unchanged build";
}

namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a build leaves in the state directory, its creation time aside:
// index.bin re-encoded with created_at zeroed, graph.bin and file_cache.bin as written.
std::vector<std::string> stored_build(const TempDir& repo) {
    const std::string state = state_dir_of(repo.str());
    SymbolIndex index = load_symbol_index(state).value();
    index.created_at = 0;
    tarvelline::codec::Writer out;
    encode_symbol_index(out, index);
    return {out.pending(), file_bytes(std::filesystem::path(state) / "graph.bin"),
            file_bytes(std::filesystem::path(state) / std::string(kFileCacheName))};
}

}  // namespace

// Whatever the edit, an incremental build writes what a forced build of the
// same tree writes, byte for byte: edits that leave the graph alone (it is
// taken from the state), and edits of files, symbols, imports, modules and
// project files that Rust, Python and Go resolution reads (it is built again).
TEST(IndexIncremental, IncrementalBuildsWriteWhatForcedBuildsWrite) {
    TempDir repo;
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n");
    repo.write("a/Cargo.toml", "[package]\nname = \"a\"\n");
    repo.write("a/src/lib.rs", "pub mod util;\npub fn run() {\n    util::helper();\n    crate::util::helper();\n}\n");
    repo.write("a/src/util.rs", "pub fn helper() {}\npub struct Cell;\nimpl Cell {\n    pub fn new() -> Self { Cell }\n}\n");
    repo.write("a/tests/common.rs", "pub fn assert_ok() {}\n");
    repo.write("a/tests/t.rs", "mod common;\n#[test]\nfn t() {\n    common::assert_ok();\n    a::run();\n}\n");
    repo.write("b/Cargo.toml", "[package]\nname = \"b\"\n");
    repo.write("b/src/lib.rs", "use a::util::Cell;\nuse a::run;\npub fn go() {\n    run();\n    Cell::new();\n}\n");
    repo.write("b/tests/common.rs", "pub fn assert_ok() {}\n");
    repo.write("pkg/__init__.py", "");
    repo.write("pkg/m.py", "def f():\n    return g()\n\ndef g():\n    return 1\n");
    repo.write("app.py", "from pkg import m\n\ndef main():\n    return m.f()\n");
    repo.write("go.mod", "module example.com/x\n");
    repo.write("x.go", "package x\n\nimport \"example.com/x/sub\"\n\nfunc X() { sub.Y() }\n");
    repo.write("sub/y.go", "package sub\n\nfunc Y() {}\n");
    repo.write("w.cpp", "void go() {}\nstruct P { int x; };\nvoid use(P* p) { p->go(); }\n");
    repo.write("web/p.ts", "export function baseParse(s: string) {}\nexport function parse(s: string) {}\n");
    repo.write("web/u.ts", "import { baseParse as parse } from './p'\nfunction go(t: string) {\n  parse(t)\n}\n");
    repo.write("web/res.js", "var res = {};\nres.send = function send(b) {};\n");
    repo.write("web/t.js", "var res = { send: function (b) {} };\nfunction h(req, res) {\n  res.send(1);\n}\n");
    const auto edit_of = [&](const char* path, std::function<std::string(std::string)> change) {
        return [&repo, path, change] { repo.write(path, change(file_bytes(repo.path() / path))); };
    };
    const auto remove = [&](const char* path) { return [&repo, path] { std::filesystem::remove(repo.path() / path); }; };
    const auto replace = [](std::string from, std::string to) {
        return [from, to](std::string text) {
            const std::size_t at = text.find(from);
            if (at == std::string::npos) throw std::runtime_error("no " + from);
            return text.replace(at, from.size(), to);
        };
    };
    const auto append = [](std::string more) { return [more](std::string text) { return text + more; }; };
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"nothing", [] {}},
        {"a comment appended", edit_of("a/src/util.rs", append("// note\n"))},
        {"lines inserted above symbols", edit_of("a/src/lib.rs", replace("pub fn run", "\n\npub fn run"))},
        {"a file added", [&] { repo.write("a/src/extra.rs", "pub fn helper() {}\n"); }},
        {"a module declared", edit_of("a/src/lib.rs", replace("pub mod util;", "pub mod util;\nmod extra;"))},
        {"a path into the new module", edit_of("a/src/lib.rs", append("fn more() { extra::helper(); }\n"))},
        {"a symbol added", edit_of("a/tests/common.rs", append("pub fn assert_err() {}\n"))},
        {"a call of it", edit_of("a/tests/t.rs", replace("common::assert_ok();", "common::assert_err();"))},
        {"a symbol removed", edit_of("a/src/util.rs", replace("pub fn helper() {}\n", ""))},
        {"a crate renamed", edit_of("a/Cargo.toml", replace("\"a\"", "\"alpha\""))},
        {"a crate named back", edit_of("a/Cargo.toml", replace("\"alpha\"", "\"a\""))},
        {"a workspace member dropped", edit_of("Cargo.toml", replace(", \"b\"", ""))},
        {"a workspace member added back", edit_of("Cargo.toml", replace("\"a\"", "\"a\", \"b\""))},
        {"a use changed", edit_of("b/src/lib.rs", replace("use a::util::Cell;", "use std::cell::Cell;"))},
        {"a file renamed", [&] {
             std::filesystem::rename(repo.path() / "a/src/extra.rs", repo.path() / "a/src/fx.rs");
         }},
        {"a file renamed back", [&] {
             std::filesystem::rename(repo.path() / "a/src/fx.rs", repo.path() / "a/src/extra.rs");
         }},
        {"a std module planted", [&] { repo.write("a/src/std.rs", "pub fn helper() {}\n"); }},
        {"a file removed", remove("a/src/extra.rs")},
        {"a module file removed", remove("a/src/util.rs")},
        {"a Python import changed", edit_of("app.py", replace("from pkg import m", "import pkg.m as m"))},
        {"a Python module removed", remove("pkg/m.py")},
        {"a go.mod changed", edit_of("go.mod", replace("example.com/x", "example.com/y"))},
        {"a Go import changed", edit_of("x.go", replace("example.com/x/sub", "example.com/y/sub"))},
        {"a C++ function made file-local", edit_of("w.cpp", replace("void go() {}", "static void go() {}"))},
        {"an import alias dropped", edit_of("web/u.ts", replace("baseParse as parse", "parse"))},
        {"an import alias written again", edit_of("web/u.ts", replace("{ parse }", "{ baseParse as parse }"))},
        {"an object literal moved into a function",
         edit_of("web/t.js",
                 replace("var res = { send: function (b) {} };", "function t() { var res = { send() {} }; }"))},
        {"an object literal's function changed", edit_of("web/t.js", replace("send() {}", "send: function (b) {}"))},
        {"an object literal moved out again",
         edit_of("web/t.js", replace("function t() { var res = { send: function (b) {} }; }",
                                     "var res = { send: function (b) {} };"))},
    };
    build_and_save(repo, true, false);
    for (const auto& c : cases) {
        c.edit();
        build_and_save(repo, false, true);
        const std::vector<std::string> incremental = stored_build(repo);
        build_and_save(repo, true, false);
        const std::vector<std::string> forced = stored_build(repo);
        for (std::size_t i = 0; i < forced.size(); ++i) {
            EXPECT_TRUE(incremental[i] == forced[i]) << c.what << ": " << (i == 0 ? "index" : i == 1 ? "graph" : "cache");
        }
    }
}

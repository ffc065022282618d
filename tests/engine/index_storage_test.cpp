#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec/writer.hpp"
#include "index/meta_json.hpp"
#include "index/record_codec.hpp"
#include "index/storage.hpp"
#include "index_test_support.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::codec::Writer;
using tarvelline::test_support::empty_index;
using tarvelline::test_support::sample_graph;
using tarvelline::test_support::sample_index;
using tarvelline::test_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Each int is cast to one char, so values above 127 still land as the intended byte.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Reads the file as binary. A missing file gives an empty string, which the concurrency test
// treats as nothing published yet.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string encoded(const SymbolIndex& index) {
    Writer w;
    encode_symbol_index(w, index);
    return w.pending();
}

std::string encoded(const DepGraph& graph) {
    Writer w;
    encode_dep_graph(w, graph);
    return w.pending();
}

// The stored fields of two indexes agree, and so do their lookups.
void expect_same_index(const SymbolIndex& a, const SymbolIndex& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.repo_name, b.repo_name);
    EXPECT_EQ(a.commit_hash, b.commit_hash);
    EXPECT_EQ(a.created_at, b.created_at);
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.symbols, b.symbols);
    EXPECT_EQ(a.file_ids_by_path, b.file_ids_by_path);
    EXPECT_EQ(a.symbol_ids_by_name, b.symbol_ids_by_name);
}

// Sorted because directory iteration order is unspecified, so the listings can be compared as
// vectors.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Pins both empty encodings byte for byte, so any change to field order or number encoding fails
// here first.
TEST(IndexStorage, EmptyIndexAndGraphHaveTheirExactBytes) {
    EXPECT_EQ(encoded(empty_index()), bytes({0x01, 0x01, 0x78, 0x00, 0xFB, 0x2C, 0x01, 0x00, 0x00}));
    EXPECT_EQ(encoded(DepGraph{}), std::string(8, '\0'));
}

TEST(IndexStorage, SaveWritesTheFourFilesAndLoadReadsThemBack) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    EXPECT_EQ(state, repo.str() + "/.tarvelline");
    ASSERT_TRUE(save_symbol_index(state, empty_index()));
    ASSERT_TRUE(save_dep_graph(state, DepGraph{}));
    const auto size = stored_index_size(state);
    ASSERT_TRUE(size);
    // 17 is the 9 bytes of the empty index plus the 8 zero bytes of the empty graph, as pinned
    // above; meta.json is not counted.
    EXPECT_EQ(size.value(), 17u);
    IndexMeta meta;
    meta.repo_name = "x";
    meta.created_at = 300;
    meta.index_size_bytes = size.value();
    ASSERT_TRUE(save_index_meta(state, meta));

    // Exactly these four entries exist, so no temporary or lock file is left behind after the
    // saves.
    EXPECT_EQ(names_in(state), (std::vector<std::string>{".gitignore", "graph.bin", "index.bin", "meta.json"}));
    EXPECT_EQ(read_file(fs::path(state) / ".gitignore"), "*.tmp\n*.lock\n");
    EXPECT_EQ(read_file(fs::path(state) / "index.bin"), encoded(empty_index()));
    EXPECT_EQ(read_file(fs::path(state) / "meta.json"), index_meta_json(meta));
    // meta.json ends at its closing brace, with no trailing newline.
    EXPECT_EQ(read_file(fs::path(state) / "meta.json").back(), '}');

    const auto index = load_symbol_index(state);
    ASSERT_TRUE(index) << index.error().message();
    expect_same_index(index.value(), empty_index());
    const auto graph = load_dep_graph(state);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph.value(), DepGraph{});
    const auto meta_back = load_index_meta(state);
    ASSERT_TRUE(meta_back);
    EXPECT_EQ(meta_back.value(), meta);
}

TEST(IndexStorage, EveryFieldRoundTripsAndLoadRebuildsTheLookups) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    ASSERT_TRUE(save_symbol_index(state, sample_index()));
    ASSERT_TRUE(save_dep_graph(state, sample_graph()));
    const auto index = load_symbol_index(state);
    ASSERT_TRUE(index) << index.error().message();
    expect_same_index(index.value(), sample_index());
    EXPECT_EQ(symbols_by_name(index.value(), "run").size(), 2u);
    const auto graph = load_dep_graph(state);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph.value(), sample_graph());
}

TEST(IndexStorage, LargeIndexCrossesTheBuffersBothWays) {
    SymbolIndex big = sample_index();
    // Clones symbol 1 under ids 3 to 19999, all in file 1. That file's symbols_end is then raised
    // to 20000 to cover them, and rebuild_lookups refreshes the maps before saving and comparing.
    for (std::uint32_t i = 3; i < 20000; ++i) {
        IndexSymbol s = big.symbols[1];
        s.id = i;
        s.name = "symbol_" + std::to_string(i);
        s.file_id = 1;
        big.symbols.push_back(s);
    }
    big.files[1].symbols_end = 20000;
    rebuild_lookups(big);
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    ASSERT_TRUE(save_symbol_index(state, big));
    EXPECT_EQ(read_file(fs::path(state) / "index.bin"), encoded(big));
    const auto loaded = load_symbol_index(state);
    ASSERT_TRUE(loaded) << loaded.error().message();
    expect_same_index(loaded.value(), big);
}

// index.bin: a header for repository x at time 0, then what follows.
std::string index_with(const std::string& rest) { return bytes({0x01, 0x01, 0x78, 0x00, 0x00}) + rest; }

// One file (id 0, path "a", python, zero hash, no symbols) whose single
// import ends with the byte `is_external`; no symbols.
std::string file_with_import(int is_external) {
    std::string file = bytes({0x01, 0x00, 0x01, 0x61, 0x01}) + std::string(32, '\0');
    // is_external is the only byte that varies, so the cases for 1 and 2 differ only in whether
    // the bool is valid.
    file += bytes({0x00, 0x00, 0x01, 0x02, 'o', 's', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, is_external, 0x00, 0x00, 0x00});
    return index_with(file);
}

// Each stored string is written raw as index.bin. It must fail with exactly this message, or load
// when the message is empty: a bool of 1 loads, and so do valid bytes followed by trailing bytes,
// which the loader leaves unread.
TEST(IndexStorage, DamagedIndexFilesFailWithExactMessages) {
    const std::string eof = "Serialization error: io error: failed to fill whole buffer";
    const std::string symbol_prefix = index_with(bytes({0x00, 0x01, 0x00, 0x01, 'f'}));
    const std::pair<std::string, std::string> cases[] = {
        {"", eof},
        {bytes({0x01, 0x05, 'a', 'b'}), eof},                                      // cut inside a text
        {bytes({0x01, 0x01, 0x78, 0x00, 0xFC, 0x2C}), eof},                        // cut inside a number
        {index_with(bytes({0x02, 0x00, 0x01, 0x61, 0x01})), eof},                  // cut inside a list
        {index_with(bytes({0x01, 0x00, 0x01, 0x61, 22})),
         "Serialization error: invalid value: integer `22`, expected variant index 0 <= i < 22"},
        {symbol_prefix + bytes({14}), "Serialization error: invalid value: integer `14`, expected variant index 0 <= i < 14"},
        {symbol_prefix + bytes({0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04}),
         "Serialization error: invalid value: integer `4`, expected variant index 0 <= i < 4"},
        {symbol_prefix + bytes({0x00, 0x00, 0x01, 0xFC, 0x00, 0x00, 0x01, 0x00}),
         "Serialization error: Invalid u16 65536: you may have a version disagreement?"},
        {file_with_import(2), "Serialization error: invalid u8 while decoding bool, expected 0 or 1, found 2"},
        {bytes({0x01, 0x01, 0x78, 0x02}), "Serialization error: tag for enum is not valid, found 2"},
        {bytes({0x01, 0x02, 'a', 0xFF}),
         "Serialization error: string is not valid utf8: invalid utf-8 sequence of 1 bytes from index 1"},
        {bytes({0x01, 0xFC, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}), "Serialization error: the size limit has been reached"},
        {bytes({0x01, 0x01, 0x78, 0x00, 0xFE}),
         "Serialization error: Invalid value (u128 range): you may have a version or configuration disagreement?"},
        {bytes({0xFD, 0, 0, 0, 0, 1, 0, 0, 0}),
         "Serialization error: Invalid u32 4294967296: you may have a version disagreement?"},
        {bytes({0x02, 0x01, 0x78, 0x00, 0xFB, 0x2C, 0x01, 0x00, 0x00}), "Index version mismatch: found 2, expected 1"},
        {bytes({0x02, 0x01, 0x78, 0x00, 0xFB, 0x2C, 0x01, 0x00}), eof},  // a damaged file of another version
        {file_with_import(1), ""},
        {encoded(empty_index()) + "trailing bytes", ""},
    };
    // A fresh TempDir per case, so no file from an earlier case remains.
    for (const auto& [stored, expected] : cases) {
        TempDir repo;
        const std::string state = state_dir_of(repo.str());
        repo.write(".tarvelline/index.bin", stored);
        const auto loaded = load_symbol_index(state);
        EXPECT_EQ(loaded ? std::string() : loaded.error().message(), expected) << testing::PrintToString(stored);
    }
}

// A repository may commit its own state directory: a header with a huge count
// followed by zeros fails where the zeros end, having allocated no more
// records than they hold. Zero bytes decode as empty records: 12 bytes make a
// symbol, 2 an edge.
TEST(IndexStorage, PlantedCountsCostNoMoreThanTheBytesBehindThem) {
    // Writes a count in the Writer's number encoding followed by zero bytes. The load succeeds
    // only if the zeros hold as many records as the count claims.
    const auto count_then_zeros = [](std::uint64_t count, std::size_t zeros) {
        Writer w;
        w.uint(count);
        return w.pending() + std::string(zeros, '\0');
    };
    // 100000 symbols at 12 bytes take 1,200,000 zeros. A count of 100001 over the same zeros runs
    // out on the last symbol and reports end of input, while a count of exactly 100000 loads.
    const std::uint64_t symbols = 100'000;
    const std::string eof = "Serialization error: io error: failed to fill whole buffer";
    const std::string no_files = index_with(bytes({0x00}));
    const std::pair<std::string, std::string> index_cases[] = {
        {index_with(count_then_zeros(std::uint64_t{1} << 40, 4096)), eof},  // files of 40 bytes
        {no_files + count_then_zeros(std::uint64_t{1} << 40, 4096), eof},
        {no_files + count_then_zeros(symbols + 1, symbols * 12), eof},
        {no_files + count_then_zeros(symbols, symbols * 12), ""},  // as many as the zeros hold
    };
    for (const auto& [stored, expected] : index_cases) {
        TempDir repo;
        const std::string state = state_dir_of(repo.str());
        repo.write(".tarvelline/index.bin", stored);
        const auto loaded = load_symbol_index(state);
        EXPECT_EQ(loaded ? std::string() : loaded.error().message(), expected) << stored.size();
        // A successful load holds exactly the claimed number of symbols.
        if (loaded) {
            EXPECT_EQ(loaded.value().symbols.size(), symbols);
        }
    }

    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    const std::uint64_t edges = 4'000'000;
    // 4,000,000 edges at 2 bytes take 8,000,000 zeros. The 7 further zeros complete the rest of
    // the graph, matching the 8-byte empty graph less its count byte.
    repo.write(".tarvelline/graph.bin", count_then_zeros(edges, edges * 2) + std::string(7, '\0'));
    const auto graph = load_dep_graph(state);
    ASSERT_TRUE(graph) << graph.error().message();
    EXPECT_EQ(graph.value().file_imports.size(), edges);
    // With one more edge, that edge eats 2 of the 7 trailing zeros. Only 5 are left for the fields
    // after the list, so the load ends in the end-of-input error.
    repo.write(".tarvelline/graph.bin", count_then_zeros(edges + 1, edges * 2 + 7));
    EXPECT_EQ(load_dep_graph(state).error().message(), eof);
}

// A nested count cannot claim the bytes its enclosing list has claimed: a
// file of one import whose items list claims every byte left is refused,
// where each list alone would fit.
TEST(IndexStorage, NestedCountsCannotClaimTheSameBytesTwice) {
    // 4 MiB of zeros lie behind the claims below.
    const std::size_t zeros = 4u << 20;
    Writer w;
    w.uint(1);  // one file: id 0, path "a", Rust, zero hash, symbols 0 to 0
    w.uint(0);
    w.text("a");
    w.uint(0);
    w.raw(std::string(32, '\0'));
    w.uint(0);
    w.uint(0);
    // zeros/8 imports at 8 bytes each fill the zeros exactly. The first import's items count then
    // claims all of them again, which would fit alone but not on top of the list's claim, so the
    // loader gives the size-limit message rather than end of input.
    w.uint(zeros / 8);  // imports of 8 bytes each ...
    w.text("");
    w.tag(false);
    w.uint(zeros);      // ... the first of which claims every byte as an item
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    repo.write(".tarvelline/index.bin", index_with(w.pending() + std::string(zeros, '\0')));
    EXPECT_EQ(load_symbol_index(state).error().message(), "Serialization error: the size limit has been reached");
}

// Whatever its records cost in memory, a file the writer produced loads: each
// record is promised only its smallest encoding, which it really occupies.
// Imports and symbols of that encoding once needed up to thirteen times their
// bytes in memory and were refused beyond four times and 64 MiB.
TEST(IndexStorage, FilesTheWriterProducesLoadWhateverTheirRecordsCost) {
    const std::function<SymbolIndex()> dense_indexes[] = {
        [] {  // one file of 1.5 million empty imports, 8 bytes each
            SymbolIndex index = empty_index();
            index.files.emplace_back();
            index.files[0].path = "m.py";
            index.files[0].imports.resize(1'500'000);
            return index;
        },
        [] {  // a million symbols of one file, nameless, numbered in order
            SymbolIndex index = empty_index();
            index.files.emplace_back();
            index.files[0].symbols_end = 1'000'000;
            index.symbols.resize(1'000'000);
            for (std::uint32_t i = 0; i < index.symbols.size(); ++i) index.symbols[i].id = i;
            return index;
        },
    };
    for (const auto& dense : dense_indexes) {
        TempDir repo;
        const std::string state = state_dir_of(repo.str());
        ASSERT_TRUE(save_symbol_index(state, dense()));
        // Lookups are skipped because only the records are compared, by re-encoding the loaded
        // index against the stored file.
        const auto loaded = load_symbol_index(state, {.rebuild_lookups = false});
        ASSERT_TRUE(loaded) << loaded.error().message();
        // Compared with == inside EXPECT_TRUE so that a failure does not print two multi-megabyte
        // strings.
        EXPECT_TRUE(encoded(loaded.value()) == read_file(fs::path(state) / "index.bin"));
    }
}

// What bounds a planted file's memory: no decoded record takes more than
// kMemoryPerStoredByte bytes for each byte of its smallest encoding (the most
// is an empty text in a list of texts: a whole std::string for one byte). A
// kept text's heap bytes are promised one for one.
TEST(IndexStorage, NoRecordTakesMoreMemoryThanItsShareOfTheInputBound) {
    using tarvelline::codec::encoded_size_of;
    using tarvelline::codec::kMemoryPerStoredByte;
    SymbolIndex one_file = empty_index();
    one_file.files.emplace_back();
    // Pairs each record's in-memory size with its smallest encoding. For IndexFile, that encoding
    // is the growth of an index when one default file is added.
    const std::pair<std::size_t, std::size_t> memory_and_smallest[] = {
        {sizeof(IndexFile), encoded(one_file).size() - encoded(empty_index()).size()},
        {sizeof(Import), encoded_size_of([](Writer& w) { encode_import(w, Import{}); })},
        {sizeof(IndexSymbol), encoded_size_of([](Writer& w) { encode_symbol(w, IndexSymbol{}); })},
        {sizeof(std::string), encoded_size_of([](Writer& w) { w.text(""); })},
        {sizeof(Edge), encoded_size_of([](Writer& w) { w.uint(0), w.uint(0); })},
        {sizeof(float), encoded_size_of([](Writer& w) { w.f32(0); })},
    };
    for (const auto& [memory, smallest] : memory_and_smallest) {
        // Each record's memory must fit within kMemoryPerStoredByte bytes per byte of its smallest
        // encoding.
        EXPECT_LE(memory, kMemoryPerStoredByte * smallest) << memory << " / " << smallest;
    }
}

TEST(IndexStorage, EveryCutOfAValidFileFailsAtTheEnd) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    for (const std::string& whole : {encoded(sample_index()), encoded(sample_graph())}) {
        // Telling the two inputs apart by content lets one loop write each to its own file.
        const bool is_index = whole == encoded(sample_index());
        // Every proper prefix, including the empty one, must give the end-of-input message, never
        // another error or a success.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            repo.write(is_index ? ".tarvelline/index.bin" : ".tarvelline/graph.bin", whole.substr(0, cut));
            const std::string message =
                is_index ? load_symbol_index(state).error().message() : load_dep_graph(state).error().message();
            ASSERT_EQ(message, "Serialization error: io error: failed to fill whole buffer") << cut;
        }
    }
}

TEST(IndexStorage, MissingFilesAreNotFoundWithTheirPath) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    EXPECT_EQ(load_symbol_index(state).error().message(), "Index not found at " + state + "/index.bin");
    EXPECT_EQ(load_dep_graph(state).error().message(), "Index not found at " + state + "/graph.bin");
    EXPECT_EQ(load_index_meta(state).error().message(), "Index not found at " + state + "/meta.json");
    EXPECT_EQ(load_index_meta("rel/.tarvelline").error().message(), "Index not found at rel/.tarvelline/meta.json");
    // A path with an embedded NUL still reports NotFound rather than another kind of error.
    EXPECT_EQ(load_index_meta(std::string("a\0b", 3)).error().kind, IndexStoreError::Kind::NotFound);
    EXPECT_FALSE(fs::exists(state));  // loading creates nothing
}

TEST(IndexStorage, OddEntriesInPlaceOfFilesFailWithoutHanging) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    fs::create_directories(fs::path(state) / "index.bin");
    // A directory named index.bin surfaces the OS error. The FIFOs below must not block the load:
    // graph.bin as a FIFO fails as an empty file would, and meta.json as one fails with a Json
    // error.
    EXPECT_EQ(load_symbol_index(state).error().message(), "Serialization error: io error: Is a directory (os error 21)");
    ASSERT_EQ(::mkfifo((fs::path(state) / "graph.bin").c_str(), 0600), 0);
    EXPECT_EQ(load_dep_graph(state).error().message(), "Serialization error: io error: failed to fill whole buffer");
    ASSERT_EQ(::mkfifo((fs::path(state) / "meta.json").c_str(), 0600), 0);
    EXPECT_EQ(load_index_meta(state).error().kind, IndexStoreError::Kind::Json);
}

TEST(IndexStorage, MetaJsonFailuresAreJsonOrIoErrors) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    // The cases in order: an object missing symbol_count fails with its position; an array of the
    // seven fields in order loads; invalid UTF-8 is an IO error; and a file past 1 MiB is refused
    // by size before any parsing.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version":1,"repo_name":"x","commit_hash":null,"created_at":300,"file_count":0,"index_size_bytes":17})",
         "JSON error: missing field `symbol_count` at line 1 column 103"},
        {"[1, \"x\", null, 300, 0, 0, 17]", ""},
        {"{\"repo_name\": \"\xFF\"}", "IO error: stream did not contain valid UTF-8"},
        {"[1, \"x\", null, 300, 0, 0, 17]" + std::string(2u << 20, ' '), "IO error: meta.json is larger than 1048576 bytes"},
    };
    for (const auto& [text, expected] : cases) {
        repo.write(".tarvelline/meta.json", text);
        const auto meta = load_index_meta(state);
        EXPECT_EQ(meta ? std::string() : meta.error().message(), expected);
    }
}

TEST(IndexStorage, GitignoreIsWrittenOnceAndAnEditedOneSurvives) {
    TempDir repo;
    // The nested path does not exist yet; ensure_state_dir creates it with its parents and writes
    // the default .gitignore.
    const std::string state = state_dir_of(repo.str() + "/nested/deeper");
    ASSERT_TRUE(ensure_state_dir(state));
    EXPECT_EQ(read_file(fs::path(state) / ".gitignore"), "*.tmp\n*.lock\n");
    // An edited .gitignore is left as it is, while a deleted one is written again on the next
    // save.
    repo.write("nested/deeper/.tarvelline/.gitignore", "mine\n");
    ASSERT_TRUE(save_symbol_index(state, empty_index()));
    EXPECT_EQ(read_file(fs::path(state) / ".gitignore"), "mine\n");
    fs::remove(fs::path(state) / ".gitignore");
    ASSERT_TRUE(save_dep_graph(state, DepGraph{}));
    EXPECT_EQ(read_file(fs::path(state) / ".gitignore"), "*.tmp\n*.lock\n");
}

// meta.json is rewritten with the permission bits it had, as a rewrite in
// place would keep them; a link there is replaced and its target's bits not taken.
TEST(IndexStorage, MetaRewritesKeepThePermissionBitsOfTheFileTheyReplace) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    const fs::path meta = fs::path(state) / "meta.json";
    const auto mode_of = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(meta.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    // A umask of 022 makes a new file 0644; the old mask is restored at the end.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(save_index_meta(state, IndexMeta{}));
    EXPECT_EQ(mode_of(), 0644u);  // a new file: 0666 less the umask
    // Each mode, even read-only 0444, must survive the next save, so replacing meta.json may not
    // depend on the old file being writable.
    for (const mode_t mode : {0600u, 0640u, 0444u}) {
        ASSERT_EQ(::chmod(meta.c_str(), mode), 0);
        ASSERT_TRUE(save_index_meta(state, IndexMeta{}));
        EXPECT_EQ(mode_of(), mode);
    }
    const fs::path target = repo.write("target", "x");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::remove(meta);
    // meta.json becomes a link to a 0600 target. After the save, stat shows 0644, so the link was
    // replaced by a new file whose mode was not taken from the target.
    fs::create_symlink(target, meta);
    ASSERT_TRUE(save_index_meta(state, IndexMeta{}));
    EXPECT_EQ(mode_of(), 0644u);
    ::umask(mask);
}

TEST(IndexStorage, SavingFailuresAreIoErrors) {
    TempDir repo;
    repo.write("file", "x");
    // A state path under a regular file fails with ENOTDIR, reported as an IO error.
    const std::string under_file = repo.str() + "/file/.tarvelline";
    EXPECT_EQ(ensure_state_dir(under_file).error().message(), "IO error: Not a directory (os error 20)");
    repo.write(".tarvelline", "a file where the directory belongs");
    EXPECT_EQ(save_symbol_index(state_dir_of(repo.str()), empty_index()).error().message(),
              "IO error: Not a directory (os error 20)");
    EXPECT_EQ(save_index_meta(std::string("a\0b", 3), IndexMeta{}).error().message(),
              "IO error: file name contained an unexpected NUL byte");
}

TEST(IndexStorage, AFailedRenameLeavesTheOldEntryAndNoTemporaryFile) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    // index.bin is a non-empty directory, so publishing over it fails with EISDIR. The directory
    // survives, and no index.bin.tmp is left beside it.
    fs::create_directories(fs::path(state) / "index.bin" / "inside");
    EXPECT_EQ(save_symbol_index(state, empty_index()).error().message(), "IO error: Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(fs::path(state) / "index.bin" / "inside"));
    EXPECT_EQ(names_in(state), (std::vector<std::string>{".gitignore", "index.bin"}));
}

TEST(IndexStorage, StoredSizeNeedsBothFiles) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    ASSERT_TRUE(save_symbol_index(state, sample_index()));
    // With only index.bin present, the size fails with ENOENT. Once both files exist, it is the
    // sum of the two encodings.
    EXPECT_EQ(stored_index_size(state).error().message(), "IO error: No such file or directory (os error 2)");
    ASSERT_TRUE(save_dep_graph(state, sample_graph()));
    const auto size = stored_index_size(state);
    ASSERT_TRUE(size);
    EXPECT_EQ(size.value(), encoded(sample_index()).size() + encoded(sample_graph()).size());
}

// Links planted in a repository's own .tarvelline, each pointing outside it:
// saving never creates or changes anything outside.
TEST(IndexStorage, SavingNeverWritesThroughPlantedLinks) {
    TempDir outside;
    TempDir repo;
    outside.write("victim", "keep me");
    const fs::path state = fs::path(repo.str()) / ".tarvelline";
    fs::create_directories(state);
    // Links carry the names of the temporary and final files and point at a file outside the
    // repository.
    for (const char* name : {"index.bin.tmp", "graph.bin.tmp", "meta.json", "index.bin"}) {
        fs::create_symlink(outside.path() / "victim", state / name);
    }
    fs::create_symlink(outside.path() / "created-by-gitignore", state / ".gitignore");  // dangling
    fs::create_symlink(outside.path() / "created-by-meta-tmp", state / "meta.json.tmp");

    // Each save must succeed without touching the target. The final files become regular files,
    // while the existing .gitignore link, dangling or not, is kept and nothing is created at its
    // target.
    ASSERT_TRUE(save_symbol_index(state.string(), sample_index()));
    ASSERT_TRUE(save_dep_graph(state.string(), sample_graph()));
    ASSERT_TRUE(save_index_meta(state.string(), IndexMeta{}));

    EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(read_file(outside.path() / "victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(state / "index.bin"));
    EXPECT_FALSE(fs::is_symlink(state / "meta.json"));
    EXPECT_TRUE(fs::is_symlink(state / ".gitignore"));  // an existing entry is left as it is
    ASSERT_TRUE(load_symbol_index(state.string()));
}

TEST(IndexStorage, AStateDirectoryThatIsALinkIsRefused) {
    TempDir outside;
    TempDir repo;
    fs::create_symlink(outside.path(), fs::path(repo.str()) / ".tarvelline");
    const std::string state = state_dir_of(repo.str());
    // The state directory itself being a link fails with ELOOP, and nothing appears in the
    // directory it points to.
    EXPECT_EQ(save_symbol_index(state, empty_index()).error().message(),
              "IO error: Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(save_index_meta(state, IndexMeta{}).error().kind, IndexStoreError::Kind::Io);
    EXPECT_TRUE(names_in(outside.path()).empty());

    // A dangling link on the way is not followed to create its target.
    fs::create_symlink(outside.path() / "missing-dir", fs::path(repo.str()) / "nested");
    // The dangling link on the path is not followed, so creating the state directory fails and
    // nothing appears outside.
    EXPECT_FALSE(ensure_state_dir(state_dir_of(repo.str() + "/nested")));
    EXPECT_TRUE(names_in(outside.path()).empty());
}

TEST(IndexStorage, ConcurrentSavesEachPublishAWholeFile) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    SymbolIndex first = sample_index();
    SymbolIndex second = empty_index();
    // 3000 times ten characters gives a 30,000-byte name, so the two encodings differ greatly in
    // length.
    for (std::uint32_t i = 0; i < 3000; ++i) second.repo_name += "long name ";
    const std::string first_bytes = encoded(first);
    const std::string second_bytes = encoded(second);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                // Odd threads save first and even threads save second, 25 times each. ASSERT_TRUE
                // here only returns from the lambda.
                ASSERT_TRUE(save_symbol_index(state, t % 2 ? first : second));
            }
        });
    }
    for (int round = 0; round < 50; ++round) {
        const std::string seen = read_file(fs::path(state) / "index.bin");
        // An empty read means nothing is published yet. Anything else must be one whole encoding,
        // never a mix or a cut.
        if (!seen.empty()) {
            EXPECT_TRUE(seen == first_bytes || seen == second_bytes);
        }
    }
    for (auto& w : writers) w.join();
    const std::string last = read_file(fs::path(state) / "index.bin");
    EXPECT_TRUE(last == first_bytes || last == second_bytes);
    // After every writer has joined, only .gitignore and index.bin remain, so each temporary file
    // was renamed or removed.
    EXPECT_EQ(names_in(state), (std::vector<std::string>{".gitignore", "index.bin"}));  // no temporary left
}

}  // namespace

// Manifest keys, the manifest update from a run's chunks, and the comparison
// of a run with the previous manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "embedding/chunk_diff.hpp"
#include "embedding/manifest_keys.hpp"
#include "embedding/manifest_file.hpp"
#include "embedding/manifest_sync.hpp"
#include "embedding/manifest_update.hpp"
#include "temp_dir.hpp"

namespace tarvelline::embedding {
namespace {

// A chunk of `file` named `symbol` whose text is identified by `id`; the full
// hash is the id repeated, so equal ids have equal hashes.
EmbedChunk chunk(std::string file, std::string symbol, EmbedChunkKind kind, std::string id, std::uint32_t start = 1) {
    EmbedChunk c;
    c.id = id;
    c.full_hash = id + id;
    c.kind = kind;
    c.tokens = 7;
    c.source.file = std::move(file);
    c.source.symbol = std::move(symbol);
    // The range covers three lines, start to start + 2, so a chunk starting at 40 is stored as
    // {40, 42}.
    c.source.lines = {start, start + 2};
    return c;
}

EmbedChunk method(std::string symbol, std::string id, std::uint32_t start = 1) {
    // Every method chunk lives in m.py, so two methods with one symbol share a location key and
    // exercise the duplicate numbering.
    return chunk("m.py", std::move(symbol), EmbedChunkKind::Method, std::move(id), start);
}

EmbedManifest manifest_of(const std::vector<EmbedChunk>& chunks) {
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    // EXPECT rather than ASSERT, so a failed update is reported but the manifest is still returned
    // to the caller.
    EXPECT_FALSE(update_manifest_chunks(m, chunks).has_value());
    return m;
}

std::vector<std::string> ids_of(const std::vector<EmbedChunk>& chunks) {
    std::vector<std::string> ids;
    for (const EmbedChunk& c : chunks) ids.push_back(c.id);
    return ids;
}

TEST(ManifestKeys, KeepLocationKeysUnlessShared) {
    struct Case {
        const char* name;
        std::vector<EmbedChunk> chunks;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"unique keys stay", {method("run", "a"), chunk("m.py", "run", EmbedChunkKind::Function, "b")},
         {"m.py::run::method", "m.py::run::function"}},
        {"the last of two keeps the key", {method("run", "a", 1), method("run", "b", 9)},
         {"m.py::run::method#1", "m.py::run::method"}},
        {"three of one name", {method("run", "a", 1), method("run", "b", 5), method("run", "c", 9)},
         {"m.py::run::method#1", "m.py::run::method#2", "m.py::run::method"}},
        {"same symbol in two files", {method("run", "a"), chunk("n.py", "run", EmbedChunkKind::Method, "b")},
         {"m.py::run::method", "n.py::run::method"}},
    };
    // Chunks that share a location key are numbered in run order: the earlier ones get #1, #2 and
    // so on, and the last keeps the bare key. A different kind or file makes the key unique, and
    // then no number is added.
    for (const Case& c : cases) EXPECT_EQ(manifest_keys(c.chunks), c.keys) << c.name;
}

TEST(ManifestUpdate, OneEntryPerChunkUnderItsKey) {
    EmbedChunk a = method("run", "ec_a", 3);
    a.tokens = 300;
    const EmbedChunk b = method("run", "ec_b", 40);
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    // The stale entry must vanish, which shows the update replaces the whole map rather than
    // merging into it.
    m.chunks["stale::x::function"] = ManifestEntry{"old", "old", 1, {1, 1}};
    ASSERT_FALSE(update_manifest_chunks(m, std::vector<EmbedChunk>{a, b}).has_value());

    ASSERT_EQ(m.chunks.size(), 2u);
    // Each entry holds the id, the full hash, the token count and the line range; a keeps its own
    // 300 tokens, while b keeps the helper's 7.
    EXPECT_EQ(m.chunks.at("m.py::run::method#1"), (ManifestEntry{"ec_a", "ec_aec_a", 300, {3, 5}}));
    EXPECT_EQ(m.chunks.at("m.py::run::method"), (ManifestEntry{"ec_b", "ec_bec_b", 7, {40, 42}}));
    // The update changes only the chunk map; the repository path given at creation stays.
    EXPECT_EQ(m.repo_path, "/repo");

    // An empty run leaves the map empty.
    ASSERT_FALSE(update_manifest_chunks(m, {}).has_value());
    EXPECT_TRUE(m.chunks.empty());
}

TEST(ManifestUpdate, EqualTextsInTwoPlacesAreNoCollision) {
    // One id at two keys with the same full hash is the same text in two places, not a collision.
    const std::vector<EmbedChunk> chunks = {method("run", "same", 1), chunk("n.py", "go", EmbedChunkKind::Function, "same")};
    EXPECT_EQ(manifest_of(chunks).chunks.size(), 2u);
}

TEST(ManifestUpdate, OneIdWithTwoHashesIsACollision) {
    EmbedChunk first = method("a", "ec_x");
    EmbedChunk second = method("b", "ec_x");
    second.full_hash = "other";
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    // The clash is found even with another chunk between the two; hash1 is the digest seen first
    // and hash2 the later one.
    const auto error = update_manifest_chunks(m, std::vector<EmbedChunk>{first, method("c", "ec_y"), second});
    ASSERT_TRUE(error.has_value());
    // The tail after "report at " (10 characters) is cut from the message itself, so only the
    // fixed wording before it is checked.
    EXPECT_EQ(error->message(), "Hash collision detected!\n  Chunk ID: ec_x\n  Hash 1: ec_xec_x\n  Hash 2: other\n\n"
                                "This is extremely rare. Please report at " +
                                    error->message().substr(error->message().find("report at ") + 10));
    const auto& collision = std::get<EmbedError::HashCollision>(error->value);
    EXPECT_EQ(collision.hash1, "ec_xec_x");
    EXPECT_EQ(collision.hash2, "other");
}

TEST(ChunkDiff, SortsARunIntoAddedModifiedRemovedAndUnchanged) {
    const EmbedManifest previous = manifest_of({
        chunk("a.py", "kept", EmbedChunkKind::Function, "k1"),
        chunk("a.py", "edited", EmbedChunkKind::Function, "e1"),
        chunk("a.py", "gone", EmbedChunkKind::Function, "g1"),
        chunk("B.py", "kept", EmbedChunkKind::Class, "k2"),
    });
    const std::vector<EmbedChunk> run = {
        chunk("a.py", "new", EmbedChunkKind::Function, "n1"),
        chunk("a.py", "kept", EmbedChunkKind::Function, "k1", 50),  // moved, same text
        chunk("a.py", "edited", EmbedChunkKind::Function, "e2"),
        chunk("B.py", "kept", EmbedChunkKind::Class, "k2"),
        chunk("a.py", "gone", EmbedChunkKind::Method, "g1"),  // same text, other kind: a new key
    };
    // Matching is by location key. A key new to the run is added. A key whose id differs is
    // modified, and the old id is kept. An equal id is unchanged even when the lines moved. A key
    // found only in the manifest is removed.
    const ChunkDiff diff = diff_embed_chunks(previous, run);

    // Added chunks come out in location-key order, not run order: a.py::gone::method sorts before
    // a.py::new::function.
    EXPECT_EQ(ids_of(diff.added), (std::vector<std::string>{"g1", "n1"}));
    ASSERT_EQ(diff.modified.size(), 1u);
    EXPECT_EQ(diff.modified[0].old_id, "e1");
    EXPECT_EQ(diff.modified[0].chunk.id, "e2");
    ASSERT_EQ(diff.removed.size(), 1u);
    EXPECT_EQ(diff.removed[0].id, "g1");
    EXPECT_EQ(diff.removed[0].location_key, "a.py::gone::function");
    // Unchanged ids follow the byte order of their keys, in which upper case sorts before lower
    // case.
    EXPECT_EQ(diff.unchanged, (std::vector<std::string>{"k2", "k1"}));  // "B" sorts before "a"
    EXPECT_EQ(diff.summary.added, 2u);
    EXPECT_EQ(diff.summary.modified, 1u);
    EXPECT_EQ(diff.summary.removed, 1u);
    EXPECT_EQ(diff.summary.unchanged, 2u);
    // The total counts the run's chunks, 2 added + 1 modified + 2 unchanged = 5; removed entries
    // are not part of it.
    EXPECT_EQ(diff.summary.total, 5u);
}

TEST(ChunkDiff, EmptySides) {
    // The run lists b before a, yet the added ids come back as 1 then 2, because m.py::a::method
    // sorts first.
    const std::vector<EmbedChunk> run = {method("b", "2"), method("a", "1")};
    const ChunkDiff first = diff_embed_chunks(new_embed_manifest("/r", EmbedSettings{}), run);
    EXPECT_EQ(ids_of(first.added), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(first.modified.empty() && first.removed.empty() && first.unchanged.empty());

    const ChunkDiff none = diff_embed_chunks(manifest_of(run), {});
    ASSERT_EQ(none.removed.size(), 2u);
    EXPECT_EQ(none.removed[0].location_key, "m.py::a::method");
    // With an empty run the total is zero, even though two entries were removed.
    EXPECT_EQ(none.summary.total, 0u);
    EXPECT_TRUE(none.added.empty() && none.modified.empty() && none.unchanged.empty());

    const ChunkDiff same = diff_embed_chunks(manifest_of(run), run);
    EXPECT_EQ(same.unchanged, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(same.added.empty() && same.modified.empty() && same.removed.empty());
}

// Two same-named methods of different classes in one file: a change to either
// one is reported, and so is a third one appearing.
TEST(ChunkDiff, SameNamedMethodsInOneFileAreComparedEach) {
    // Both chunks are m.py::run::method, so the first in run order is stored as #1 and the second
    // under the bare key. Each edit is matched to its counterpart through that numbering.
    const std::vector<EmbedChunk> before = {method("run", "A1", 2), method("run", "B1", 10)};
    const EmbedManifest previous = manifest_of(before);

    const ChunkDiff first_edited = diff_embed_chunks(previous, std::vector<EmbedChunk>{method("run", "A2", 2), method("run", "B1", 10)});
    ASSERT_EQ(first_edited.modified.size(), 1u);
    EXPECT_EQ(first_edited.modified[0].old_id, "A1");
    EXPECT_EQ(first_edited.modified[0].chunk.id, "A2");
    EXPECT_EQ(first_edited.unchanged, (std::vector<std::string>{"B1"}));

    const ChunkDiff second_edited = diff_embed_chunks(previous, std::vector<EmbedChunk>{method("run", "A1", 2), method("run", "B2", 10)});
    ASSERT_EQ(second_edited.modified.size(), 1u);
    EXPECT_EQ(second_edited.modified[0].old_id, "B1");

    const ChunkDiff unchanged = diff_embed_chunks(previous, before);
    EXPECT_EQ(unchanged.summary.unchanged, 2u);
    EXPECT_EQ(unchanged.summary.total, 2u);
}

TEST(ManifestSync, FirstRunThenRerunThenACollisionThatWritesNothing) {
    test_support::TempDir dir;
    const std::string path = (dir.path() / "m.bin").string();
    EmbedSettings settings;
    settings.max_tokens = 500;
    const std::vector<EmbedChunk> run = {method("a", "1"), method("b", "2")};

    const auto first = sync_embed_manifest(run, path, "/repo", settings);
    ASSERT_TRUE(first.ok()) << first.error().message();
    // With no manifest on disk, the first sync writes one and returns no diff.
    EXPECT_FALSE(first.value().has_value());

    // The second sync passes another repo path and default settings, yet the stored manifest keeps
    // the first run's path and its max_tokens of 500.
    const auto again = sync_embed_manifest(run, path, "/elsewhere", EmbedSettings{});
    ASSERT_TRUE(again.ok()) << again.error().message();
    ASSERT_TRUE(again.value().has_value());
    EXPECT_EQ(again.value()->summary.unchanged, 2u);
    const auto stored = read_embed_manifest(path);
    ASSERT_TRUE(stored.ok() && stored.value().has_value());
    EXPECT_EQ(stored.value()->repo_path, "/repo");  // kept from the run that created it
    EXPECT_EQ(stored.value()->settings.max_tokens, 500u);

    std::ifstream before_in(path, std::ios::binary);
    // The file's bytes are captured so the failed sync can be shown to leave them untouched.
    const std::string before((std::istreambuf_iterator<char>(before_in)), {});
    EmbedChunk clash = method("c", "1");
    clash.full_hash = "different";
    // Chunk c reuses id 1 with another digest, so the sync fails with HashCollision and the file
    // on disk is not touched.
    const auto collided = sync_embed_manifest(std::vector<EmbedChunk>{method("a", "1"), clash}, path, "/repo", settings);
    ASSERT_FALSE(collided.ok());
    EXPECT_TRUE(collided.error().is<EmbedError::HashCollision>());
    std::ifstream after_in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_in)), {}), before);
}

}  // namespace
}  // namespace tarvelline::embedding

// The embedding manifest: byte layout, checksum, decoding checks and their
// order, and the file's reading and safe replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/reader.hpp"
#include "embedding/manifest.hpp"
#include "embedding/manifest_checksum.hpp"
#include "embedding/manifest_codec.hpp"
#include "embedding/manifest_file.hpp"
#include "temp_dir.hpp"

namespace tarvelline::embedding {
namespace {

using test_support::TempDir;

// Renders each byte as two upper-case hex digits with a space between pairs, so "\x02/" becomes
// "02 2F". The cast to unsigned char keeps bytes above 0x7F from shifting to a negative index.
std::string hex_bytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A manifest with two entries, as a run would leave it (time and checksum set).
EmbedManifest sample_manifest() {
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    m.chunks["src/a.py::f::function"] = ManifestEntry{"ec_0123", std::string(64, 'a'), 300, {1, 70000}};
    m.chunks["src/a.py::<top_level>::top_level"] = ManifestEntry{"ec_4567", std::string(64, 'b'), 12, {1, 80}};
    m.updated_at = 1700000000;
    // The checksum is computed last, after every field it covers has been set.
    m.checksum = manifest_checksum(m);
    return m;
}

std::string error_text(const EmbedResult<EmbedManifest>& result) {
    return result.ok() ? std::string("(no error)") : result.error().message();
}

TEST(ManifestChecksum, MatchesTheKnownVectors) {
    EmbedManifest empty = new_embed_manifest("/anywhere", EmbedSettings{});
    // Default settings serialise to 351 bytes of JSON. A change to a field name, its order or a
    // default moves this count before it moves the digest.
    EXPECT_EQ(settings_json(empty.settings).size(), 351u);
    EXPECT_EQ(manifest_checksum(empty), "49b75be0317cdbfa0a305c225c93d6bcd940fec8771d0f5a976319d1456becde");

    // Made with b3sum over the hash input written out by hand: escapes in the
    // patterns, DEL and UTF-8 bytes copied as they are, a 64-bit count, and two
    // entries whose keys sort upper case first.
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    m.settings.token_model = "gpt-4o";
    m.settings.include_patterns = {"src/**/*.rs", "a\"b\\c\td\x01\x7f"};
    m.settings.exclude_patterns = {"\xc3\xa9/\xc3\xbc"};
    // 2^32 does not fit in 32 bits, so the JSON must carry the full 64-bit value.
    m.settings.hierarchy_min_children = 4294967296ull;
    m.chunks["a.py::f::function"] = ManifestEntry{"ec_" + std::string(32, '0'), std::string(64, '0'), 300, {1, 70000}};
    m.chunks["A.py::Z::class"] = ManifestEntry{"ec_" + std::string(32, '1'), std::string(64, '1'), 0, {5, 9}};
    EXPECT_EQ(settings_json(m.settings),
              R"({"max_tokens":1000,"min_tokens":50,"overlap_tokens":100,"context_lines":5,"include_imports":true,)"
              R"("include_top_level":true,"token_model":"gpt-4o","algorithm_version":1,"scan_secrets":true,)"
              R"("fail_on_secrets":false,"redact_secrets":true,"include_patterns":["src/**/*.rs","a\"b\\c\td\u0001)"
              "\x7f"
              R"("],"exclude_patterns":[")"
              "\xc3\xa9/\xc3\xbc"
              R"("],"include_tests":false,"enable_hierarchy":false,"hierarchy_min_children":4294967296})");
    EXPECT_EQ(manifest_checksum(m), "50b87e6afb9fe61685bec084dd92e559172faf3c029d3a760a05c8da68aee19c");
}

TEST(ManifestChecksum, EscapesEveryControlByteInJson) {
    EmbedSettings s;
    // The explicit length of 8 keeps the embedded NUL, where a plain C string would end.
    s.token_model = std::string("\b\t\n\f\r\x1f\x00/", 8);
    const std::string json = settings_json(s);
    EXPECT_NE(json.find(R"("token_model":"\b\t\n\f\r\u001f\u0000/")"), std::string::npos) << json;
}

TEST(ManifestChecksum, IgnoresWhatItDoesNotCover) {
    // repo_path, commit_hash, updated_at and the stored checksum itself lie outside the digest, so
    // moving or re-stamping a manifest keeps it valid.
    const EmbedManifest base = sample_manifest();
    EmbedManifest other = base;
    other.repo_path = "/elsewhere";
    other.commit_hash = "abc";
    other.updated_at = 1;
    other.checksum = "x";
    EXPECT_EQ(manifest_checksum(other), manifest_checksum(base));

    other = base;
    // Entry contents and the format version are inside the digest, so one extra token or another
    // version changes it.
    other.chunks.begin()->second.tokens += 1;
    EXPECT_NE(manifest_checksum(other), manifest_checksum(base));
    other = base;
    other.version = 1;
    EXPECT_NE(manifest_checksum(other), manifest_checksum(base));
}

TEST(ManifestLayout, NewManifestBytesFollowTheRecordOrder) {
    const EmbedManifest m = new_embed_manifest("/r", EmbedSettings{});
    // A new manifest has no commit hash, time, entries or checksum. The last two zero bytes are
    // the empty entry count and the absent checksum.
    EXPECT_EQ(hex_bytes(encode_embed_manifest(m)),
              "02 02 2F 72 00 00 "
              "FB E8 03 32 64 05 01 01 06 63 6C 61 75 64 65 01 01 00 01 00 00 00 00 02 "
              "00 00");
}

TEST(ManifestLayout, EntriesAndWideIntegersUseTheShortestForms) {
    EmbedManifest m = new_embed_manifest("", EmbedSettings{});
    m.commit_hash = "c";
    m.updated_at = 65536;
    m.settings.max_tokens = 250;
    m.settings.min_tokens = 251;
    m.settings.hierarchy_min_children = 4294967296ull;
    m.chunks["k"] = ManifestEntry{"i", "h", 300, {65535, 4294967295u}};
    m.checksum = "s";
    // Integers up to 250 take one byte, so max_tokens 250 is FA. min_tokens 251 needs the marker
    // FB and two little-endian bytes, as 300 does with FB 2C 01. 65536 and 4294967295 take FC and
    // four bytes, and 2^32 takes FD and eight.
    EXPECT_EQ(hex_bytes(encode_embed_manifest(m)),
              "02 00 01 01 63 01 FC 00 00 01 00 "
              "FA FB FB 00 64 05 01 01 06 63 6C 61 75 64 65 01 01 00 01 00 00 00 00 "
              "FD 00 00 00 00 01 00 00 00 "
              "01 01 6B 01 69 01 68 FB 2C 01 FB FF FF FC FF FF FF FF "
              "01 01 73");
}

TEST(ManifestLayout, DecodesWhatItEncodes) {
    const EmbedManifest m = sample_manifest();
    const std::string bytes = encode_embed_manifest(m);
    const auto back = parse_embed_manifest(bytes, "m.bin");
    ASSERT_TRUE(back.ok()) << error_text(back);
    EXPECT_EQ(back.value(), m);
    EXPECT_EQ(encode_embed_manifest(back.value()), bytes);
}

TEST(ManifestLayout, AcceptsLongerIntegerFormsAndKeepsTheLaterOfTwoKeys) {
    // version 2 written as FB 02 00; two entries under one key.
    std::string bytes = std::string("\xFB\x02\x00", 3) + encode_embed_manifest(new_embed_manifest("", {})).substr(1);
    bytes.resize(bytes.size() - 2);  // drop the empty map and absent checksum
    // Each entry is its key, id and hash as length-prefixed strings, then the tokens and two line
    // numbers. The literals are split so that a letter after \x01 is not read as part of that hex
    // escape.
    bytes += std::string("\x02", 1) + "\x01k\x01" "a\x01" "h\x01\x01\x01" + "\x01k\x01" "b\x01" "h\x02\x02\x02" +
             std::string("\x00", 1);
    const auto m = parse_embed_manifest(bytes, "m.bin");
    ASSERT_TRUE(m.ok()) << error_text(m);
    EXPECT_EQ(m.value().version, 2u);
    ASSERT_EQ(m.value().chunks.size(), 1u);
    // The second entry under k replaces the first rather than raising an error.
    EXPECT_EQ(m.value().chunks.at("k").id, "b");
}

TEST(ManifestChecks, RunInOrderDecodeVersionChecksumSettings) {
    // Each case breaks one stage, and the expected message shows which check catches it first:
    // decoding, then the version, then the checksum.
    const std::string good = encode_embed_manifest(sample_manifest());
    const auto with_first_byte = [&](char c) {
        std::string b = good;
        b[0] = c;
        return b;
    };
    const std::string digest = *sample_manifest().checksum;
    std::string edited_digit = good;
    // The checksum is the last field, so its final hex digit is the file's last byte, and flipping
    // it leaves the layout decodable.
    edited_digit[edited_digit.size() - 1] = edited_digit.back() == '0' ? '1' : '0';
    std::string upper = good;
    // Upper-casing the 64 digest characters keeps the same hex value but must still fail, so
    // stored digests are compared as exact text.
    for (std::size_t i = upper.size() - 64; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));

    struct Case {
        const char* name;
        std::string bytes;
        std::string expected_prefix;
    };
    // Version 3 fails the version check before any checksum work is done. FE opens a form wider
    // than the field allows. Version 1 decodes but is covered by the digest, so it reaches the
    // checksum check, and the error quotes the stored digest.
    const std::vector<Case> cases = {
        {"empty", "", "Deserialization error: io error: unexpected end of file\n"},
        {"one more byte", good + "x", "Deserialization error: Slice had bytes remaining after deserialization\n"},
        {"one byte short", good.substr(0, good.size() - 1), "Deserialization error: io error: "},
        {"version 3", with_first_byte('\x03'), "Manifest version 3 is newer than supported version 2\n"},
        {"version 254 marker", with_first_byte('\xFE'), "Deserialization error: Invalid value (u128 range)"},
        {"version 1", with_first_byte('\x01'), "Manifest corrupted or tampered\n  Path: m.bin\n  Expected checksum: " + digest},
        {"edited digit", edited_digit, "Manifest corrupted or tampered\n"},
        {"upper-case digits", upper, "Manifest corrupted or tampered\n"},
    };
    for (const Case& c : cases) {
        const auto result = parse_embed_manifest(c.bytes, "m.bin");
        EXPECT_TRUE(error_text(result).starts_with(c.expected_prefix)) << c.name << ": " << error_text(result);
    }

    const auto corrupted = parse_embed_manifest(edited_digit, "m.bin");
    ASSERT_TRUE(corrupted.error().is<EmbedError::ManifestCorrupted>());
    const auto& detail = std::get<EmbedError::ManifestCorrupted>(corrupted.error().value);
    EXPECT_EQ(detail.actual, digest);
    // In the error, actual is the digest recomputed from the content and expected is the one
    // stored in the file's last 64 bytes.
    EXPECT_EQ(detail.expected, std::string_view(edited_digit).substr(edited_digit.size() - 64));
}

TEST(ManifestChecks, WithoutChecksumOnlyVersionAndSettingsAreChecked) {
    for (const std::uint32_t version : {0u, 1u, 2u}) {
        EmbedManifest m = sample_manifest();
        m.version = version;
        m.checksum.reset();
        // Without a stored checksum there is nothing to compare, so the edited token count goes
        // unnoticed for every version up to 2.
        m.chunks.begin()->second.tokens = 7;  // an edit no checksum sees
        EXPECT_TRUE(parse_embed_manifest(encode_embed_manifest(m), "m").ok()) << version;
    }
    EmbedManifest too_new = sample_manifest();
    too_new.version = 3;
    too_new.checksum.reset();
    // The version check still runs when no checksum is present.
    EXPECT_TRUE(parse_embed_manifest(encode_embed_manifest(too_new), "m").error().is<EmbedError::ManifestVersionTooNew>());
}

TEST(ManifestChecks, StoredSettingsAreValidatedAfterTheChecksum) {
    EmbedManifest m = sample_manifest();
    m.settings.max_tokens = 100001;
    // Recomputing the digest lets the bad settings pass the checksum, so the settings validation
    // is what fails: 100001 is one over the limit.
    m.checksum = manifest_checksum(m);
    EXPECT_EQ(error_text(parse_embed_manifest(encode_embed_manifest(m), "m")),
              "Invalid settings: max_tokens - exceeds limit of 100000\n\nFix: Check your --max_tokens argument or config file");
    m.settings.max_tokens = 1000;
    m.settings.algorithm_version = 2;
    // Likewise algorithm_version 2 passes the checksum and is refused as unsupported.
    m.checksum = manifest_checksum(m);
    EXPECT_TRUE(error_text(parse_embed_manifest(encode_embed_manifest(m), "m")).starts_with("Unsupported algorithm version 2"));
}

TEST(ManifestChecks, FieldsTheChecksumDoesNotCoverMayBeEdited) {
    EmbedManifest m = sample_manifest();
    const std::string digest = *m.checksum;
    m.repo_path = "/moved/elsewhere";
    m.commit_hash = "0123abcd";
    m.updated_at = 4102444800;
    const auto back = parse_embed_manifest(encode_embed_manifest(m), "m");
    ASSERT_TRUE(back.ok()) << error_text(back);
    // The stored digest comes back as written, even though three fields it does not cover changed.
    EXPECT_EQ(*back.value().checksum, digest);
}

TEST(ManifestChecks, DecodingErrorsOfTheCodecReachTheCaller) {
    const std::string good = encode_embed_manifest(new_embed_manifest("/r", EmbedSettings{}));
    // Offsets in the new manifest of "/r": 0 version, 1-3 repo_path, 4 commit tag, 5 time tag, 6.. settings.
    struct Case {
        std::size_t offset;
        std::string replacement;
        std::string expected;
    };
    // Offset 2 is the first character of "/r", so FF makes the string invalid UTF-8. Offset 4 is
    // the commit-hash tag, where 2 is no valid tag. Offset 12 falls on a settings byte decoded as
    // a bool. FF as the first byte hits the reserved marker.
    const std::vector<Case> cases = {
        {2, "\xFF", "string is not valid utf8: "},
        {4, "\x02", "tag for enum is not valid, found 2"},
        {12, "\x07", "invalid u8 while decoding bool, expected 0 or 1, found 7"},
        {0, "\xFF", "Byte 255 is treated as an extension point"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes.replace(c.offset, c.replacement.size(), c.replacement);
        const auto result = parse_embed_manifest(bytes, "m");
        ASSERT_FALSE(result.ok()) << c.expected;
        // Every codec failure must reach the caller as a Deserialization error that carries the
        // codec's own message.
        EXPECT_TRUE(result.error().is<EmbedError::Deserialization>()) << c.expected;
        EXPECT_NE(error_text(result).find(c.expected), std::string::npos) << error_text(result);
    }

    // FD and eight little-endian bytes write the version as 2^32, which decodes as a number but
    // does not fit the u32 field.
    std::string wide_version = std::string("\xFD\x00\x00\x00\x00\x01\x00\x00\x00", 9) + good.substr(1);
    EXPECT_TRUE(error_text(parse_embed_manifest(wide_version, "m"))
                    .starts_with("Deserialization error: Invalid u32 4294967296: you may have a version disagreement?"));
}

TEST(ManifestChecks, HugeCountsInShortInputFailWithoutExhaustingMemory) {
    std::string bytes = encode_embed_manifest(new_embed_manifest("/r", EmbedSettings{}));
    bytes.resize(bytes.size() - 2);
    // The count claims 2^63 - 1 entries with no bytes behind it. Decoding must reach the end of
    // the input rather than first reserve room for the claimed count.
    bytes += std::string("\xFD\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9);  // 2^63 - 1 entries, none present
    EXPECT_TRUE(error_text(parse_embed_manifest(bytes, "m")).starts_with("Deserialization error: io error: "));
}

// Entries take six bytes at least and a tree node of some 150 once decoded: a
// count decodes no more entries than the bytes behind it hold, and a
// manifest the writer produced loads however small its entries, each within
// the share of the input that bounds a planted file's memory.
TEST(ManifestChecks, EntryCountsCostNoMoreThanTheBytesBehindThem) {
    const std::string settings_and_all = encode_embed_manifest(new_embed_manifest("/r", EmbedSettings{}));
    const std::string head = settings_and_all.substr(0, settings_and_all.size() - 2);  // without count and checksum
    // Builds a manifest whose entry count is written in the four-byte FC form, followed by count ×
    // entry_bytes zero bytes and one zero byte for the absent checksum.
    const auto with_entries = [&](std::uint32_t count, std::size_t entry_bytes) {
        std::string bytes = head + std::string("\xFC", 1);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
        return bytes + std::string(count * entry_bytes, '\0') + std::string(1, '\0');
    };
    // Fewer bytes than the count needs: the end of the input.
    EXPECT_TRUE(error_text(parse_embed_manifest(with_entries(1'000'000, 5), "m"))
                    .starts_with("Deserialization error: io error: unexpected end of file\n"));
    // A million such entries are read as usual (all under one empty key).
    const auto many = parse_embed_manifest(with_entries(1'000'000, 6), "m");
    // Six zero bytes decode as an entry with empty key, id and hash and zero numbers, so the
    // million entries collapse onto one key.
    ASSERT_TRUE(many.ok()) << error_text(many);
    EXPECT_EQ(many.value().chunks.size(), 1u);

    EmbedManifest one_entry;
    one_entry.chunks[""] = ManifestEntry{};
    const std::size_t smallest_entry =
        encode_embed_manifest(one_entry).size() - encode_embed_manifest(EmbedManifest{}).size();
    EXPECT_EQ(smallest_entry, 6u);
    // A map node plus four pointers of overhead must fit within the memory allowance for the six
    // bytes that such an entry occupies.
    EXPECT_LE(sizeof(std::pair<const std::string, ManifestEntry>) + 4 * sizeof(void*),
              codec::kMemoryPerStoredByte * smallest_entry);
}

// 800,000 entries of distinct keys and empty ids, 13 bytes each, once needed
// eleven times their bytes in memory and were refused beyond three times and
// 64 MiB.
TEST(ManifestFile, ManifestsTheWriterProducesLoadWhateverTheirEntriesCost) {
    TempDir dir;
    const std::string path = (dir.path() / "m.bin").string();
    {
        EmbedManifest m = new_embed_manifest("/r", EmbedSettings{});
        for (std::uint32_t i = 0; i < 800'000; ++i) {
            char key[8];
            // Seven zero-padded digits and the terminating NUL fill key[8]. The padding makes the
            // keys sort in loop order, so each hint at end() is exact. Each entry encodes to 13
            // bytes: a length byte, seven digits and five zero bytes.
            std::snprintf(key, sizeof key, "%07u", i);
            m.chunks.emplace_hint(m.chunks.end(), key, ManifestEntry{});
        }
        ASSERT_FALSE(write_embed_manifest(m, path).has_value());
    }
    const auto read = read_embed_manifest(path);
    ASSERT_TRUE(read.ok()) << read.error().message();
    ASSERT_TRUE(read.value().has_value());
    EXPECT_EQ(read.value()->chunks.size(), 800'000u);
}

// Every cut and every changed byte is either refused or decodes to a
// manifest that differs only where the checksum does not look.
TEST(ManifestChecks, EveryPrefixAndEverySingleByteChangeIsSafe) {
    EmbedManifest m = sample_manifest();
    m.settings.include_patterns = {"src/**"};
    m.commit_hash = "c0ffee";
    // Patterns and a commit hash are added so their bytes are mutated too, and the checksum is
    // recomputed to match.
    m.checksum = manifest_checksum(m);
    const std::string good = encode_embed_manifest(m);

    for (std::size_t n = 0; n < good.size(); ++n) {
        // Every strict prefix must fail, so no truncated file can decode as a shorter manifest.
        EXPECT_FALSE(parse_embed_manifest(good.substr(0, n), "m").ok()) << "prefix " << n;
    }
    // Each byte is set to each of its other 255 values. A change that still decodes may differ
    // only in the three fields the checksum leaves out, and those are copied back before
    // comparing.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int v = 0; v < 256; ++v) {
            if (static_cast<char>(v) == good[i]) continue;
            std::string bytes = good;
            bytes[i] = static_cast<char>(v);
            const auto result = parse_embed_manifest(bytes, "m");
            if (!result.ok()) continue;
            EmbedManifest seen = result.value();
            seen.repo_path = m.repo_path;
            seen.commit_hash = m.commit_hash;
            seen.updated_at = m.updated_at;
            EXPECT_EQ(seen, m) << "byte " << i << " set to " << v;
        }
    }
}

TEST(ManifestFile, MissingPathsAreNoManifest) {
    TempDir dir;
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    for (const std::string& path : {(dir.path() / "absent.bin").string(), (dir.path() / "dangling").string(),
                                    (dir.path() / "absent" / "deeper.bin").string(), std::string("a\0b", 3)}) {
        const auto result = read_embed_manifest(path);
        ASSERT_TRUE(result.ok()) << path << ": " << result.error().message();
        EXPECT_FALSE(result.value().has_value()) << path;
    }
}

TEST(ManifestFile, NonRegularFilesAreIoErrors) {
    TempDir dir;
    const std::string directory = (dir.path() / "sub").string();
    std::filesystem::create_directory(directory);
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A directory and a FIFO exist but are not regular files, so each is reported as an I/O error
    // that starts with the path.
    for (const std::string& path : {directory, fifo}) {
        const auto result = read_embed_manifest(path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_TRUE(result.error().message().starts_with("I/O error: " + path + "\n  ")) << result.error().message();
    }
    // The operating system's reason follows the path in the message.
    EXPECT_NE(read_embed_manifest(directory).error().message().find("Is a directory"), std::string::npos);
}

TEST(ManifestFile, AFileLargerThanAnyManifestIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "m.bin";
    { std::ofstream(path) << "x"; }
    // 3 GiB is above what the reader accepts, so the file is refused by its size before any read.
    // resize_file leaves it sparse.
    std::filesystem::resize_file(path, (std::uint64_t{3} << 30));  // sparse: no 3 GB is written
    const auto result = read_embed_manifest(path.string());
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message().starts_with("Deserialization error: the size limit has been reached\n"))
        << result.error().message();
}

TEST(ManifestFile, WriteThenReadGivesTheManifestBack) {
    TempDir dir;
    // Neither a nor b exists yet, so the write has to create the parent directories.
    const std::string path = (dir.path() / "a" / "b" / "m.bin").string();
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    m.chunks["x::y::function"] = ManifestEntry{"ec_1", std::string(64, 'f'), 3, {2, 4}};
    ASSERT_FALSE(write_embed_manifest(m, path).has_value());
    // write_embed_manifest updates the manifest it is given, setting the time and the checksum
    // that went to disk.
    ASSERT_TRUE(m.updated_at.has_value());
    ASSERT_TRUE(m.checksum.has_value());
    EXPECT_EQ(*m.checksum, manifest_checksum(m));

    const auto back = read_embed_manifest(path);
    ASSERT_TRUE(back.ok()) << back.error().message();
    ASSERT_TRUE(back.value().has_value());
    EXPECT_EQ(*back.value(), m);
    // The file holds exactly the encoding of the updated manifest.
    EXPECT_EQ(read_file(path), encode_embed_manifest(m));

    // A second write changes the time only.
    const std::string digest = *m.checksum;
    m.updated_at = 5;
    ASSERT_FALSE(write_embed_manifest(m, path).has_value());
    EXPECT_EQ(*m.checksum, digest);
    // The digest ignores updated_at, so it stays the same, while the 5 set beforehand is replaced
    // by the write's own time.
    EXPECT_NE(*m.updated_at, 5u);
    // Nothing but the manifest is left in its directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "a" / "b"), {}), 1);
}

TEST(ManifestFile, RewritingKeepsThePermissionBitsOfTheFileItReplaces) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "m.bin";
    const auto mode_of = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    // umask 022 makes a new file's mode predictable; the previous mask is restored at the end.
    const mode_t mask = ::umask(022);
    ASSERT_FALSE(write_embed_manifest(m, path.string()).has_value());
    EXPECT_EQ(mode_of(), 0644u);  // a new file: 0666 less the umask
    // Each rewrite must keep the mode that was just set, read-only 0444 included.
    for (const mode_t mode : {0600u, 0640u, 0755u, 0444u}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_FALSE(write_embed_manifest(m, path.string()).has_value());
        EXPECT_EQ(mode_of(), mode);
    }
    // A link is replaced, not followed, and its target's bits are not taken.
    const std::filesystem::path target = dir.write("target", "x");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
    ASSERT_FALSE(write_embed_manifest(m, path.string()).has_value());
    // The new file takes the umask default 0644 rather than the target's 0600.
    EXPECT_EQ(mode_of(), 0644u);
    ::umask(mask);
}

TEST(ManifestFile, WriteReplacesALinkInsteadOfFollowingIt) {
    TempDir dir;
    const std::filesystem::path victim = dir.write("outside/victim.txt", "keep me");
    const std::filesystem::path link = dir.path() / "repo" / ".tarvelline-embed.bin";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(victim, link);
    const std::filesystem::path dangling = dir.path() / "repo" / "dangling.bin";
    std::filesystem::create_symlink(dir.path() / "outside" / "created.txt", dangling);

    // Both the link to an existing file and the link to a missing one must end up as regular files
    // that hold the manifest.
    for (const auto& path : {link, dangling}) {
        EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
        ASSERT_FALSE(write_embed_manifest(m, path.string()).has_value());
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(read_file(path), encode_embed_manifest(m));
    }
    // The link target keeps its text, and the dangling link's target is never created.
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside" / "created.txt"));
}

TEST(ManifestFile, FailedWritesLeaveThePathAsItWas) {
    TempDir dir;
    const std::filesystem::path directory = dir.path() / "taken";
    std::filesystem::create_directory(directory);
    EmbedManifest m = new_embed_manifest("/repo", EmbedSettings{});
    // A directory at the manifest path cannot be replaced by a file, so the write fails with an
    // I/O error that names the path.
    const auto failure = write_embed_manifest(m, directory.string());
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->message().starts_with("I/O error: " + directory.string() + "\n  ")) << failure->message();
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // dir holds only the directory afterwards, so the failed write left no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A file in place of a directory on the way.
    dir.write("plain", "x");
    // A regular file where a parent directory is needed blocks the write, and that file keeps its
    // content.
    const auto blocked = write_embed_manifest(m, (dir.path() / "plain" / "m.bin").string());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_TRUE(blocked->message().starts_with("I/O error: " + (dir.path() / "plain" / "m.bin").string()));
    EXPECT_EQ(read_file(dir.path() / "plain"), "x");

    // An embedded NUL is an error when writing, although reading such a path just gives no
    // manifest.
    EXPECT_TRUE(write_embed_manifest(m, std::string("a\0b", 3)).has_value());
}

}  // namespace
}  // namespace tarvelline::embedding

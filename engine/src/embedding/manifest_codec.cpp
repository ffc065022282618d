/*
 * Encodes and decodes the manifest with the compact codec, writing fields in one fixed order that
 * the reader mirrors step by step. Size helpers add up the encoded length of every field, so the
 * writer's buffer is reserved once before encoding. The decoder reads straight through; list loops
 * stop once the reader reports failure, and the reader's error is handed back at the end.
 */
#include "embedding/manifest_codec.hpp"

#include "codec/reader.hpp"
#include "codec/writer.hpp"
#include "system/fork_guard.hpp"

namespace tarvelline::embedding {
namespace {

using codec::text_size;
using codec::uint_size;

std::size_t list_size(const std::vector<std::string>& texts) {
    std::size_t size = uint_size(texts.size());
    for (const std::string& text : texts) size += text_size(text);
    return size;
}

// The constants count the one-byte bool fields: 2 for the import and top-level flags, 3 for the
// secret flags and 2 for the test and hierarchy flags. They must change whenever write_settings
// does.
std::size_t settings_size(const EmbedSettings& s) {
    return uint_size(s.max_tokens) + uint_size(s.min_tokens) + uint_size(s.overlap_tokens) +
           uint_size(s.context_lines) + 2 + text_size(s.token_model) + uint_size(s.algorithm_version) + 3 +
           list_size(s.include_patterns) + list_size(s.exclude_patterns) + 2 + uint_size(s.hierarchy_min_children);
}

std::size_t encoded_size(const EmbedManifest& m) {
    // The two 1s are the option bytes of commit_hash and updated_at, and the last 1 is that of
    // checksum; each optional value is added below only when present.
    std::size_t size = uint_size(m.version) + text_size(m.repo_path) + 1 + 1 + settings_size(m.settings) +
                       uint_size(m.chunks.size()) + 1;
    if (m.commit_hash) size += text_size(*m.commit_hash);
    if (m.updated_at) size += uint_size(*m.updated_at);
    if (m.checksum) size += text_size(*m.checksum);
    for (const auto& [key, e] : m.chunks) {
        size += text_size(key) + text_size(e.id) + text_size(e.full_hash) + uint_size(e.tokens) +
                uint_size(e.lines.first) + uint_size(e.lines.second);
    }
    return size;
}

void write_texts(codec::Writer& w, const std::vector<std::string>& texts) {
    w.uint(texts.size());
    for (const std::string& text : texts) w.text(text);
}

void write_settings(codec::Writer& w, const EmbedSettings& s) {
    w.uint(s.max_tokens);
    w.uint(s.min_tokens);
    w.uint(s.overlap_tokens);
    w.uint(s.context_lines);
    w.boolean(s.include_imports);
    w.boolean(s.include_top_level);
    w.text(s.token_model);
    w.uint(s.algorithm_version);
    w.boolean(s.scan_secrets);
    w.boolean(s.fail_on_secrets);
    w.boolean(s.redact_secrets);
    write_texts(w, s.include_patterns);
    write_texts(w, s.exclude_patterns);
    w.boolean(s.include_tests);
    w.boolean(s.enable_hierarchy);
    w.uint(s.hierarchy_min_children);
}

void write_entry(codec::Writer& w, const ManifestEntry& e) {
    w.text(e.id);
    w.text(e.full_hash);
    w.uint(e.tokens);
    w.uint(e.lines.first);
    w.uint(e.lines.second);
}

std::vector<std::string> read_texts(codec::Reader& r) {
    // list_count is given the encoded size of an empty text, the least room one listed text can
    // take, so it can weigh the count against the bytes that remain.
    static system::ProcessValue<std::size_t> smallest;
    const std::uint64_t count = r.list_count(
        smallest.get([] { return codec::encoded_size_of([](codec::Writer& w) { w.text(""); }); }), /*kept=*/true);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    // The loop stops as soon as the reader fails, so a damaged count does not drive reads of
    // elements that are not there.
    for (std::uint64_t i = 0; i < count && r.ok(); ++i) texts.push_back(r.text());
    return texts;
}

EmbedSettings read_settings(codec::Reader& r) {
    EmbedSettings s;
    s.max_tokens = r.u32();
    s.min_tokens = r.u32();
    s.overlap_tokens = r.u32();
    s.context_lines = r.u32();
    s.include_imports = r.boolean();
    s.include_top_level = r.boolean();
    s.token_model = r.text();
    s.algorithm_version = r.u32();
    s.scan_secrets = r.boolean();
    s.fail_on_secrets = r.boolean();
    s.redact_secrets = r.boolean();
    s.include_patterns = read_texts(r);
    s.exclude_patterns = read_texts(r);
    s.include_tests = r.boolean();
    s.enable_hierarchy = r.boolean();
    s.hierarchy_min_children = r.uint();
    return s;
}

std::optional<std::string> read_optional_text(codec::Reader& r) {
    // An option is a tag byte, followed by its value only when the tag is set, which matches how
    // the encoder writes it.
    if (!r.tag()) return std::nullopt;
    return r.text();
}

}  // namespace

std::string encode_embed_manifest(const EmbedManifest& m) {
    codec::Writer w;
    // Reserves the length that encoded_size computes, which must account for every field written
    // below.
    w.pending().reserve(encoded_size(m));
    w.uint(m.version);
    w.text(m.repo_path);
    w.tag(m.commit_hash.has_value());
    if (m.commit_hash) w.text(*m.commit_hash);
    w.tag(m.updated_at.has_value());
    if (m.updated_at) w.uint(*m.updated_at);
    write_settings(w, m.settings);
    w.uint(m.chunks.size());
    for (const auto& [key, e] : m.chunks) {
        w.text(key);
        write_entry(w, e);
    }
    w.tag(m.checksum.has_value());
    if (m.checksum) w.text(*m.checksum);
    return std::move(w.pending());
}

EmbedManifest decode_embed_manifest(std::string_view bytes, std::optional<codec::CodecError>& error) {
    codec::Reader r(bytes);
    EmbedManifest m;
    // Each read mirrors one write in encode_embed_manifest, in the same order, so a change to one
    // side must be made to the other.
    m.version = r.u32();
    m.repo_path = r.text();
    m.commit_hash = read_optional_text(r);
    if (r.tag()) m.updated_at = r.uint();
    m.settings = read_settings(r);
    static system::ProcessValue<std::size_t> smallest_entry;
    // The smallest possible entry is an empty key plus a default entry, and it bounds the entry
    // count in the same way as for texts.
    const std::uint64_t count = r.list_count(smallest_entry.get([] {
        return codec::encoded_size_of([](codec::Writer& w) {
            w.text("");
            write_entry(w, ManifestEntry{});
        });
    }), /*kept=*/true);
    // Keys usually arrive in order, so each insert is tried at the end first;
    // a key listed again replaces the earlier entry.
    for (std::uint64_t i = 0; i < count && r.ok(); ++i) {
        std::string key = r.text();
        ManifestEntry entry;
        entry.id = r.text();
        entry.full_hash = r.text();
        entry.tokens = r.u32();
        entry.lines.first = r.u32();
        entry.lines.second = r.u32();
        // An entry whose fields did not all read is dropped, so the map holds only complete
        // entries.
        if (!r.ok()) break;
        m.chunks.insert_or_assign(m.chunks.end(), std::move(key), std::move(entry));
    }
    m.checksum = read_optional_text(r);
    // Bytes left over after the checksum set the reader's error rather than being ignored.
    r.expect_end();
    // The manifest is returned even when error is set; callers must check error first.
    error = r.error();
    return m;
}

}  // namespace tarvelline::embedding

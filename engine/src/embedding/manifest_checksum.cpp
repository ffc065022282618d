/*
 * Computes the manifest checksum by streaming a fixed byte layout into BLAKE3, and renders the
 * settings as compact JSON that forms part of that stream. BufferedHasher gathers small pieces
 * into a 16 KiB buffer before each hasher update. CompactMembers appends comma-separated JSON
 * members to a string its caller owns. manifest_checksum feeds in the version, the settings JSON
 * and then every entry in map order, so the digest depends on the exact field order written here.
 */
#include "embedding/manifest_checksum.hpp"

#include <blake3.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "output/json_writer.hpp"

namespace tarvelline::embedding {
namespace {

// Feeds the hasher through a buffer, so a manifest of many small entries costs
// a few large updates rather than one call per field.
class BufferedHasher {
public:
    BufferedHasher() { blake3_hasher_init(&hasher_); }

    void bytes(std::string_view data) {
        // A piece that would overflow the buffer first flushes what is held, so bytes reach the
        // hasher in the order of the calls.
        if (used_ + data.size() > sizeof buffer_) flush();
        // A piece at least as large as the buffer skips it and goes straight to the hasher; the
        // buffer is empty at this point, so order is kept.
        if (data.size() >= sizeof buffer_) {
            blake3_hasher_update(&hasher_, data.data(), data.size());
            return;
        }
        data.copy(buffer_ + used_, data.size());
        used_ += data.size();
    }

    void u32_le(std::uint32_t value) {
        // For example, 0x01020304 becomes the bytes 04 03 02 01 on any host, whatever its native
        // byte order.
        const char le[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                            static_cast<char>(value >> 24)};
        bytes(std::string_view(le, sizeof le));
    }

    std::string hex_digest() {
        // Bytes still held in the buffer must reach the hasher before finalizing, or they would be
        // left out of the digest.
        flush();
        std::uint8_t digest[BLAKE3_OUT_LEN];
        blake3_hasher_finalize(&hasher_, digest, sizeof digest);
        static constexpr char kHex[] = "0123456789abcdef";
        // Each digest byte gives two digits, high nibble first: 0xA7 gives "a7", so 32 bytes give
        // 64 characters.
        std::string hex(2 * sizeof digest, '0');
        for (std::size_t i = 0; i < sizeof digest; ++i) {
            hex[2 * i] = kHex[digest[i] >> 4];
            hex[2 * i + 1] = kHex[digest[i] & 0xF];
        }
        return hex;
    }

private:
    void flush() {
        if (used_ != 0) blake3_hasher_update(&hasher_, buffer_, used_);
        used_ = 0;
    }

    blake3_hasher hasher_;
    char buffer_[16 * 1024];
    std::size_t used_ = 0;
};

// The members of one compact JSON object, appended in call order; the caller
// writes the braces.
class CompactMembers {
public:
    explicit CompactMembers(std::string& out) : out_(out) {}

    void add(std::string_view name, std::uint64_t value) { key(name).append(std::to_string(value)); }
    void add(std::string_view name, bool value) { key(name).append(value ? "true" : "false"); }
    void add(std::string_view name, std::string_view text) { output::append_json_string(key(name), text); }
    void add(std::string_view name, const std::vector<std::string>& texts) {
        key(name).push_back('[');
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i != 0) out_.push_back(',');
            output::append_json_string(out_, texts[i]);
        }
        out_.push_back(']');
    }

private:
    std::string& key(std::string_view name) {
        // Every member but the first is preceded by a comma, and first_ tracks this, so one
        // CompactMembers serves exactly one object.
        if (!first_) out_.push_back(',');
        first_ = false;
        output::append_json_string(out_, name);
        out_.push_back(':');
        return out_;
    }

    std::string& out_;
    bool first_ = true;
};

}  // namespace

std::string settings_json(const EmbedSettings& s) {
    std::string json = "{";
    CompactMembers members(json);
    // Widening to uint64 selects the integer overload. The names and their order here are part of
    // the checksummed bytes, so renaming or reordering a member makes stored checksums stop
    // matching.
    members.add("max_tokens", std::uint64_t{s.max_tokens});
    members.add("min_tokens", std::uint64_t{s.min_tokens});
    members.add("overlap_tokens", std::uint64_t{s.overlap_tokens});
    members.add("context_lines", std::uint64_t{s.context_lines});
    members.add("include_imports", s.include_imports);
    members.add("include_top_level", s.include_top_level);
    members.add("token_model", std::string_view(s.token_model));
    members.add("algorithm_version", std::uint64_t{s.algorithm_version});
    members.add("scan_secrets", s.scan_secrets);
    members.add("fail_on_secrets", s.fail_on_secrets);
    members.add("redact_secrets", s.redact_secrets);
    members.add("include_patterns", s.include_patterns);
    members.add("exclude_patterns", s.exclude_patterns);
    members.add("include_tests", s.include_tests);
    members.add("enable_hierarchy", s.enable_hierarchy);
    members.add("hierarchy_min_children", std::uint64_t{s.hierarchy_min_children});
    json.push_back('}');
    return json;
}

std::string manifest_checksum(const EmbedManifest& manifest) {
    BufferedHasher hasher;
    hasher.u32_le(manifest.version);
    hasher.bytes(settings_json(manifest.settings));
    // std::map iterates in ascending key order, so two manifests with equal entries hash alike
    // whatever order the entries were inserted in.
    for (const auto& [key, entry] : manifest.chunks) {
        hasher.bytes(key);
        hasher.bytes(entry.id);
        hasher.bytes(entry.full_hash);
        hasher.u32_le(entry.tokens);
        hasher.u32_le(entry.lines.first);
        hasher.u32_le(entry.lines.second);
    }
    return hasher.hex_digest();
}

}  // namespace tarvelline::embedding

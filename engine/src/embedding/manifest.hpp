#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "embedding/settings.hpp"

namespace tarvelline::embedding {

// The layout version given to every manifest this system creates; a reader
// refuses anything newer.
inline constexpr std::uint32_t kManifestVersion = 2;

// The manifest's file name in the repository root when the caller names none.
inline constexpr std::string_view kDefaultManifestName = ".tarvelline-embed.bin";

// One recorded chunk: copies of the chunk's own values at the time of the run,
// never its text. Field order is the file order.
struct ManifestEntry {
    std::string id;
    std::string full_hash;
    std::uint32_t tokens = 0;
    std::pair<std::uint32_t, std::uint32_t> lines{0, 0};  // start, end; 1-based, inclusive

    bool operator==(const ManifestEntry&) const = default;
};

// What one run of `embed` leaves for the next. Field order is the file order.
// `chunks` is keyed by the chunk's manifest key (manifest_keys.hpp) and kept in
// ascending bytewise key order, which std::less<std::string> gives (it
// compares as unsigned bytes, a prefix first).
struct EmbedManifest {
    std::uint32_t version = kManifestVersion;
    std::string repo_path;
    std::optional<std::string> commit_hash;   // never filled here; a stored value is kept
    std::optional<std::uint64_t> updated_at;  // Unix seconds of the last write
    EmbedSettings settings;                   // of the run that created the manifest
    std::map<std::string, ManifestEntry> chunks;
    std::optional<std::string> checksum;      // 64 lowercase hex digits once written

    bool operator==(const EmbedManifest&) const = default;
};

// A manifest for a first run: the current version, `repo_path` as given, the
// run's settings, and no commit, time, entries or checksum.
EmbedManifest new_embed_manifest(std::string repo_path, EmbedSettings settings);

// The manifest file of a repository when no path is given: `repo_path` joined
// with the default name, with one '/' between them unless it ends with one.
std::string default_manifest_path(std::string_view repo_path);

}  // namespace tarvelline::embedding

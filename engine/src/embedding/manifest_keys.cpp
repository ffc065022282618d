#include "embedding/manifest_keys.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvelline::embedding {
namespace {

struct KeyGroup {
    std::size_t count = 0;  // chunks with this location key
    std::size_t seen = 0;   // of them, met so far in the second pass
};

}  // namespace

std::vector<std::string> manifest_keys(std::span<const EmbedChunk> chunks) {
    std::vector<std::string> keys;
    keys.reserve(chunks.size());
    for (const EmbedChunk& chunk : chunks) keys.push_back(location_key(chunk));

    std::unordered_map<std::string_view, KeyGroup> groups;
    groups.reserve(keys.size());
    bool shared = false;
    for (const std::string& key : keys) shared |= ++groups[key].count > 1;
    if (!shared) return keys;

    // New keys are gathered apart and applied at the end, so the views that
    // `groups` holds into `keys` stay valid during the pass.
    std::vector<std::pair<std::size_t, std::string>> renamed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KeyGroup& group = groups.find(keys[i])->second;
        if (++group.seen == group.count) continue;  // the last one keeps the location key
        renamed.emplace_back(i, keys[i] + "#" + std::to_string(group.seen));
    }
    for (auto& [index, key] : renamed) keys[index] = std::move(key);
    return keys;
}

}  // namespace tarvelline::embedding

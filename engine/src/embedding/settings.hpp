#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "embedding/embed_error.hpp"

namespace tarvelline::embedding {

// Everything that governs one embedding run. The field order is the order of
// the manifest encoding and of the JSON text its checksum covers.
struct EmbedSettings {
    std::uint32_t max_tokens = 1000;      // a symbol text above this is cut into parts; 0: never cut
    std::uint32_t min_tokens = 50;        // smallest part or top-level chunk kept
    std::uint32_t overlap_tokens = 100;   // overlap between consecutive parts
    std::uint32_t context_lines = 5;      // lines of surrounding code taken with each symbol
    bool include_imports = true;          // import statements become chunks of their own
    bool include_top_level = true;        // the lines no symbol covers become one chunk
    std::string token_model = "claude";   // resolved leniently; unknown names count as claude
    std::uint32_t algorithm_version = 1;  // only 0 and 1 are accepted
    bool scan_secrets = true;             // look for secrets in every file
    bool fail_on_secrets = false;         // stored and hashed; no run acts on it
    bool redact_secrets = true;           // mask found secrets before cutting
    std::vector<std::string> include_patterns;  // globs that select files (all when empty)
    std::vector<std::string> exclude_patterns;  // globs that leave files out
    bool include_tests = false;           // keep test files and files under test directories
    bool enable_hierarchy = false;        // stored and hashed; no run acts on it
    std::uint64_t hierarchy_min_children = 2;  // stored and hashed; no run acts on it

    bool operator==(const EmbedSettings&) const = default;
};

// The largest max_tokens and algorithm_version accepted.
inline constexpr std::uint32_t kMaxTokensLimit = 100000;
inline constexpr std::uint32_t kMaxAlgorithmVersion = 1;

// Checks, in this order, stopping at the first failure:
//   max_tokens above 100000   InvalidSettings{"max_tokens", "exceeds limit of 100000"}
//   min_tokens above max_tokens InvalidSettings{"min_tokens", "cannot exceed max_tokens"}
//   algorithm_version above 1 UnsupportedAlgorithmVersion{version, 1}
// Nothing else is tested. Used on the settings of a call and on stored ones.
std::optional<EmbedError> validate_embed_settings(const EmbedSettings& settings);

}  // namespace tarvelline::embedding

#pragma once
#include <string>

#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

// The settings as one compact JSON object: the 16 fields in their declared
// order under their own names, no white space, integers in plain decimal,
// strings with minimal escapes (quote, backslash, \b \t \n \f \r, other bytes
// below 0x20 as \u00xx; everything else, DEL and non-ASCII included, as is).
std::string settings_json(const EmbedSettings& settings);

// The manifest's checksum: BLAKE3 (plain mode, 32 bytes) over the version as 4
// bytes little-endian, the settings JSON, then for each entry in key order the
// key, id and full hash bytes back to back and the tokens, start and end line
// as 4 bytes little-endian each; given as 64 lowercase hex digits. It covers
// neither repo_path, commit_hash, updated_at nor the stored checksum. Never fails.
std::string manifest_checksum(const EmbedManifest& manifest);

}  // namespace tarvelline::embedding

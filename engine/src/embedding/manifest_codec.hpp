#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "codec/codec_error.hpp"
#include "embedding/manifest.hpp"

namespace tarvelline::embedding {

// The manifest in the compact encoding (codec/writer.hpp), fields in record
// order and nothing else: version, repo_path, commit_hash, updated_at, the 16
// settings, the entries in key order (key, id, full_hash, tokens, start, end)
// and checksum. The buffer is sized exactly before encoding. Never fails.
std::string encode_embed_manifest(const EmbedManifest& manifest);

// Decodes one manifest from bytes in memory: every 32-bit field must fit in
// 32 bits, texts must be valid UTF-8, bool and option bytes 0 or 1; a key
// listed twice keeps its later entry; bytes after the checksum fail with
// "Slice had bytes remaining after deserialization". On failure, `error` holds
// the decoder's text (codec/codec_error.hpp) and the result is meaningless.
// Memory reserved ahead of decoded elements stays within 1 MiB per list.
EmbedManifest decode_embed_manifest(std::string_view bytes, std::optional<codec::CodecError>& error);

}  // namespace tarvelline::embedding
